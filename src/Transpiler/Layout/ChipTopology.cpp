/*
 * Builds edge lists of vertex pairs for all-to-all, square-grid and linear chips of size n.
 */
#include "Transpiler/Layout/ChipTopology.h"

#include <iostream>

namespace Zorvex3 {
namespace {

using EdgeList = std::vector<std::vector<int>>;

EdgeList all_to_all(int n)
{
    EdgeList edges;
    // n(n-1)/2 edges: n = 3 gives {0,1}, {0,2}, {1,2}.
    for (int a = 0; a < n - 1; ++a)
        for (int b = a + 1; b < n; ++b)
            edges.push_back({a, b});
    return edges;
}

EdgeList linear(int n)
{
    EdgeList edges;
    // n-1 edges joining each vertex to the next.
    for (int i = 0; i < n - 1; ++i)
        edges.push_back({i, i + 1});
    return edges;
}

/// floor(sqrt(n)) without floating-point rounding at perfect squares.
int whole_square_root(int n)
{
    int root = 0;
    // The product is taken in long long so it cannot overflow near the int limit.
    while (static_cast<long long>(root + 1) * (root + 1) <= n)
        ++root;
    return root;
}

EdgeList square(int n)
{
    EdgeList edges;
    // A negative size gives no edges.
    if (n < 0)
        return edges;
    // n = 5 gives side 3, so the grid is 3x3 with vertices 0 to 8.
    const int side = whole_square_root(n) + 1;
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            const int g = row * side + column;
            if (column < side - 1)
                edges.push_back({g, g + 1});
            if (row < side - 1)
                edges.push_back({g, g + side});
        }
    }
    return edges;
}

} // namespace

std::vector<std::vector<int>> generate_topology(int n, const std::string& type)
{
    if (type == "all-to-all")
        return all_to_all(n);
    if (type == "square")
        return square(n);
    if (type == "linear")
        return linear(n);
    // An unknown type is only reported, and the caller receives an empty edge list.
    std::cerr << "Unknown topology type: " << type << std::endl;
    return {};
}

} // namespace Zorvex3

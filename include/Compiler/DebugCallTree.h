#pragma once
// The call-trace record of one read: made by the reading entry (and by each
// evaluation of a user-gate parameter text) and shared by the scanner, the
// parser and the program builder. It records nothing yet; it is the hook for
// tracing which call led to which statement.
#include <cstdint>
#include <deque>
#include <string>

class DebugCallTree {
public:
    /// The root label names what the trace is of; it is not kept.
    explicit DebugCallTree(std::string /*root_label*/) {}

private:
    std::deque<int> m_parent_of_node{-1};
    std::deque<std::string> m_node_labels;
    int64_t m_current_node = -1;
};

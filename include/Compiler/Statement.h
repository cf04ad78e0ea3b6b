#pragma once
// The expression tree, and the statement tree that the parser interface
// names. The statement classes are only declared here until the tree-building
// front end defines them.
#include "Compiler/Expression.h"

namespace CompilerParser {

class Statement;
class QuantumStatement;
class GateCallStatement;
class BarrierStatement;
class ResetStatement;
class GateDeclaration;
class IfStatement;
class AssignmentStatement;
class VersionDeclaration;
class GateModifier;

} // namespace CompilerParser

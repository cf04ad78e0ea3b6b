/*
 * Checks the visitor dispatch of statements: accept calls one visit method, the one for the
 * statement's own type, and passes it a shared pointer to the statement itself. That pointer comes
 * from the statement's shared ownership, so a statement not held by a shared_ptr throws
 * std::bad_weak_ptr before any visit runs. Statements nested in an if are not visited.
 */
#include "Compiler/Statement.h"

#include <gtest/gtest.h>

namespace {

using namespace CompilerParser;

/// Records the name of every visit.
class RecordingVisitor : public DefaultInstVisitor {
public:
    // Names of the visits, in call order.
    std::vector<std::string> visits;

    void visitGateStatement(std::shared_ptr<GateDeclaration>) override { visits.push_back("gate"); }
    void visitVersionDeclaration(std::shared_ptr<VersionDeclaration>) override { visits.push_back("version"); }
    void visitGateCallStatement(std::shared_ptr<GateCallStatement>) override { visits.push_back("call"); }
    void visitAssignmentStatement(std::shared_ptr<AssignmentStatement>) override { visits.push_back("assign"); }
    void visitBarrierStatement(std::shared_ptr<BarrierStatement>) override { visits.push_back("barrier"); }
    void visitResetStatement(std::shared_ptr<ResetStatement>) override { visits.push_back("reset"); }
    void visitIfStatement(std::shared_ptr<IfStatement> statement) override
    {
        visits.push_back("if");
        received = statement;
    }

    // The if statement last passed in, compared below with the accepted one to show the visitor
    // receives that same object.
    std::shared_ptr<Statement> received;
};

std::shared_ptr<GateCallStatement> call_of(std::string name)
{
    auto operand = std::make_shared<GateOperand>();
    operand->m_name = "q";
    // A call with the given name, no modifiers or parameters and one operand "q", made with
    // make_shared so that accept can work.
    return std::make_shared<GateCallStatement>(
        std::make_shared<DebugInfo>(), std::move(name), std::vector<std::shared_ptr<GateModifier>>{},
        std::vector<std::shared_ptr<Expression>>{}, std::vector<std::shared_ptr<GateOperand>>{operand});
}

TEST(Statement, AcceptNeedsASharedOwner)
{
    DefaultInstVisitor visitor;
    EXPECT_NO_THROW(call_of("h")->accept(&visitor));
    // Construction with null debug info and empty lists succeeds; only accept fails.
    GateCallStatement on_stack(nullptr, "h", {}, {}, {});
    EXPECT_THROW(on_stack.accept(&visitor), std::bad_weak_ptr);
    RecordingVisitor recorder;
    EXPECT_THROW(on_stack.accept(&recorder), std::bad_weak_ptr);
    // Nothing is recorded, because the throw comes before the visit method is reached.
    EXPECT_TRUE(recorder.visits.empty());
}

TEST(Statement, EachStatementCallsItsOwnVisitOnlyAndDoesNotDescend)
{
    auto list = std::make_shared<IdentifierList>(std::vector<std::shared_ptr<IdentifierExpression>>{});
    const std::shared_ptr<Statement> statements[] = {
        std::make_shared<GateDeclaration>(nullptr, "g", list, list, std::vector<std::shared_ptr<QuantumStatement>>{},
                                          true),
        std::make_shared<VersionDeclaration>(nullptr, 3.0),
        call_of("x"),
        std::make_shared<AssignmentStatement>(nullptr, 0, std::make_shared<IdentifierExpression>("c"), nullptr,
                                              nullptr),
        std::make_shared<BarrierStatement>(nullptr, std::vector<std::shared_ptr<GateOperand>>{}),
        std::make_shared<ResetStatement>(nullptr, std::make_shared<GateOperand>()),
    };
    RecordingVisitor recorder;
    for (const auto& statement : statements)
        statement->accept(&recorder);
    EXPECT_EQ(recorder.visits, (std::vector<std::string>{"gate", "version", "call", "assign", "barrier", "reset"}));

    recorder.visits.clear();
    auto branch = std::make_shared<IfStatement>(nullptr, nullptr, std::vector<std::shared_ptr<Statement>>{call_of("x")},
                                                std::vector<std::shared_ptr<Statement>>{call_of("y")});
    branch->accept(&recorder);
    // Only "if": neither branch's call statement is visited.
    EXPECT_EQ(recorder.visits, std::vector<std::string>{"if"});
    EXPECT_EQ(recorder.received, branch);
}

} // namespace

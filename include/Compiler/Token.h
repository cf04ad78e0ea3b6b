#pragma once
// The token record every scanner of the reader hands its parsers, the one
// numbering of token kinds, and the kind-text table through which messages
// name a kind.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace CompilerParser {

struct Token {
    /// The numbers are shared by the HalvetIR grammar and the statement-tree
    /// grammar; kinds without an enumerator here have no text and no use.
    enum Kind : int32_t {
        None = 0,

        // Keywords of the statement-tree grammar; no scanner of this system makes them.
        VersionKeyword = 1,
        GateKeyword = 7,
        OpaqueKeyword = 8,
        IfKeyword = 14,
        ElseKeyword = 15,
        GPhaseKeyword = 41,
        InvKeyword = 42,
        PowKeyword = 43,
        CtrlKeyword = 44,
        NegCtrlKeyword = 45,
        ResetKeyword = 49,
        MeasureKeyword = 50,
        BarrierKeyword = 51,
        TrueLiteral = 52,
        FalseLiteral = 53,

        // Punctuation and operators.
        LBracket = 54,
        RBracket = 55,
        LBrace = 56,
        RBrace = 57,
        LParen = 58,
        RParen = 59,
        Colon = 60,
        Semicolon = 61,
        EndOfFile = 62,
        Dot = 63,
        Comma = 64,
        Equals = 65,
        Arrow = 66,
        Plus = 67,
        PlusPlus = 68,
        Minus = 69,
        Asterisk = 70,
        AsteriskAsterisk = 71,
        Slash = 72,
        Percent = 73,
        Pipe = 74,
        PipePipe = 75,
        Ampersand = 76,
        AmpersandAmpersand = 77,
        Caret = 78,
        At = 79,
        Tilde = 80,
        ExclamationPoint = 81,
        EqualsEquals = 82,
        ExclamationPointEquals = 83,
        PlusEquals = 84,
        MinusEquals = 85,
        AsteriskEquals = 86,
        SlashEquals = 87,
        AmpersandEquals = 88,
        PipeEquals = 89,
        TildeEquals = 90,
        CaretEquals = 91,
        LessLessEquals = 92,
        GreaterGreaterEquals = 93,
        PercentEquals = 94,
        AsteriskAsteriskEquals = 95,
        Less = 96,
        LessEquals = 97,
        Greater = 98,
        GreaterEquals = 99,
        LessLess = 100,
        GreaterGreater = 101,

        SGateKeyword = 109,
        DoubleQuote = 110,
        SingleQuote = 111,
        Backslash = 112,
        Identifier = 113,
        StringLiteral = 115,
        IntegerLiteral = 116,
        FloatLiteral = 117,
        SinKeyword = 118,
        CosKeyword = 119,
        TanKeyword = 120,
        ExpKeyword = 121,
        LnKeyword = 122,
        SqrtKeyword = 123,
        PragmaI = 124,
        PragmaO = 125,

        // HalvetIR keywords.
        HALVETIR_KEY = 126,
        INCLUDE_KEY = 127,
        PI_KEY = 128,
        QINIT_KEY = 129,
        CREG_KEY = 130,
        Q_KEY = 131,
        C_KEY = 132,
        BARRIER_KEY = 133,
        QGATE_KEY = 134,
        ENDQGATE_KEY = 135,
        ECHO_KEY = 136,
        H_KEY = 137,
        X_KEY = 138,
        NOT_KEY = 139,
        P_KEY = 140,
        T_KEY = 141,
        S_KEY = 142,
        Y_KEY = 143,
        Z_KEY = 144,
        X1_KEY = 145,
        Y1_KEY = 146,
        Z1_KEY = 147,
        I_KEY = 148,
        U2_KEY = 149,
        RPHI_KEY = 150,
        U3_KEY = 151,
        U4_KEY = 152,
        RX_KEY = 153,
        RY_KEY = 154,
        RZ_KEY = 155,
        CRX_KEY = 156,
        CRY_KEY = 157,
        CRZ_KEY = 158,
        U1_KEY = 159,
        CNOT_KEY = 160,
        CZ_KEY = 161,
        CU_KEY = 162,
        ISWAP_KEY = 163,
        SQISWAP_KEY = 164,
        SWAP_KEY = 165,
        ISWAPTHETA_KEY = 166,
        CR_KEY = 167,
        CP_KEY = 168,
        RXX_KEY = 169,
        RYY_KEY = 170,
        RZZ_KEY = 171,
        RZX_KEY = 172,
        IDLE_KEY = 173,
        TOFFOLI_KEY = 174,
        DAGGER_KEY = 175,
        ENDDAGGER_KEY = 176,
        CONTROL_KEY = 177,
        ENDCONTROL_KEY = 178,
        QIF_KEY = 179,
        QELSEIF_KEY = 180,
        QELSE_KEY = 181,
        QENDIF_KEY = 182,
        QWHILE_KEY = 183,
        QENDWHILE_KEY = 184,
        MEASURE_KEY = 185,
        RESET_KEY = 186,
        REALEXP_KEY = 189,
        LINE_COMMENT_KEY = 190,
        BLOCK_COMMENT_OPEN_KEY = 191,
        BLOCK_COMMENT_CLOSE_KEY = 192,
    };

    using KindTexts = std::unordered_map<Kind, std::string>;
    /// One entry of the tables that fill a kind-text table.
    struct KindText {
        Kind kind;
        const char* text;
    };

    Kind kind = None;
    size_t line = 0;         ///< line of the first byte, from 1
    size_t column = 0;       ///< byte column of the first byte, from 1
    size_t endLine = 0;      ///< scanner line after the token
    size_t endColumn = 0;    ///< scanner column after the token
    int64_t intValue = 0;    ///< an integer literal's value, already negative when written with "-"
    double floatValue = 0.0; ///< a floating literal's value; an integer literal's value as double
    bool isSigned = false;   ///< an integer literal written with a leading "-"
    std::string text;        ///< a name's spelling, a string's contents, a pragma comment's text

    /// Puts the texts of the punctuation, end of input, the quotes, the
    /// backslash and "Identifier" into `table`, replacing entries it holds.
    static void init_kind2string(const std::shared_ptr<KindTexts>& table);

    /// The text of `kind`. A kind without text prints a line to standard
    /// output and fails with std::runtime_error.
    static std::string kindToString(Kind kind, const std::shared_ptr<const KindTexts>& table);

    /// The kind's text, with the spelling or value of names, strings, pragmas
    /// and numbers in parentheses: "Identifier (q1)", "Integer_Literal (-5)".
    std::string toString(const std::shared_ptr<const KindTexts>& table) const;
};

} // namespace CompilerParser

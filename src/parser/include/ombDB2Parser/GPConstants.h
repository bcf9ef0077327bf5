#pragma once

#include <cstdint>

namespace ombparser {

// The values are part of the library's interface: callers compare and store them.

enum GPMessageConstants : int32_t {
    gpMsgTokenRead = 1,
    gpMsgReduction = 2,
    gpMsgAccept = 3,
    gpMsgNotLoadedError = 4,
    gpMsgLexicalError = 5,
    gpMsgSyntaxError = 6,
    gpMsgCommentError = 7,
    gpMsgInternalError = 8,
};

enum SymbolTypeConstants : int32_t {
    SymbolTypeNonterminal = 0,
    SymbolTypeTerminal = 1,
    SymbolTypeWhitespace = 2,
    SymbolTypeEnd = 3,
    SymbolTypeCommentStart = 4,
    SymbolTypeCommentEnd = 5,
    SymbolTypeCommentLine = 6,
    SymbolTypeError = 7,
};

enum ActionConstants : int32_t {
    ActionShift = 1,
    ActionReduce = 2,
    ActionGoto = 3,
    ActionAccept = 4,
    ActionError = 5,
};

enum StreamTransferConstants : int32_t {
    StreamTransferBinary = 1,
    StreamTransferText = 2,
};

enum StreamStringTypeConstants : int32_t {
    StreamStringTypeASCII = 1,
    StreamStringTypeUnicode = 2,
};

// Outcome of one LALR step, between the step and the message loop.
enum ParseStepResult : int32_t {
    ParseStepAccept = 1,
    ParseStepShift = 2,
    ParseStepReduce = 3,
    ParseStepTrimmed = 4,
    ParseStepSyntaxError = 5,
    ParseStepInternalError = 6,
};

// Variant type codes understood by LookaheadStream::ReadVariable (OLE Automation numbering,
// kept because the table format's readers are written in those terms).
enum GPVariantType : int32_t {
    gpVarInteger = 2,
    gpVarLong = 3,
    gpVarSingle = 4,
    gpVarDouble = 5,
    gpVarString = 8,
    gpVarBoolean = 11,
    gpVarByte = 17,
};

} // namespace ombparser

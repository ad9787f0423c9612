// The call tables: the one-argument built-ins and the calls on arrays,
// texts, units and headers, each row with the grammar class that fixes its
// argument pattern.
#include "macro/machine.h"
#include "macro/opcodes.h"

namespace vl::mlang {

namespace {

// Rows whose function has not been built into the language yet.
double builtinNotBuilt(Machine &, double) { execerror("Call not built yet."); }
// Has the signature of an opcode, so it can fill the function column of a call row. It raises the
// error before popping anything, so the call's operands are still on the value stack when control
// leaves. A row that points here keeps its name, number and grammar class, and the failure comes
// when the call is executed.
void callNotBuilt(Machine &) { execerror("Call not built yet."); }

// Adapts the member function ydbug to the plain function pointer that BuiltinFn requires. The
// bltin opcode pops the argument, passes it here and pushes whatever ydbug returns, so debug(1)
// calls ydbug(1.0) and leaves one number on the stack, as an expression needs.
double debugFn(Machine &m, double level) { return m.ydbug(level); }

// The reserved names: no grammar rule takes them, so a macro that uses one
// does not parse.
void vNullM(Machine &) { execerror("Error: unimplemented vector call."); }

}  // namespace

// Stands outside the unnamed namespace, unlike callNotBuilt, so other source files can link to it
// by name. In the table below, the rows printf, fprintf and sprintf all carry this function with
// the class PRINTF, so a change here reaches all three names.
void prntf(Machine &m) { callNotBuilt(m); }
// Has external linkage like prntf and ends in the same error, with its operands left unpopped.
void fprntf(Machine &m) { callNotBuilt(m); }
// Control does not come back from callNotBuilt, so no text is built and no result is pushed.
void sprntf(Machine &m) { callNotBuilt(m); }

// Each row gives a name, a number, the function and the grammar class. The class is BLTIN (288)
// throughout, so the number does not choose the argument pattern: sin has 377 and cos 378, yet
// both are parsed alike. The bltin opcode pops exactly one value and pushes the function's result,
// so a function here must leave the stack alone and return a double. The row with a null name
// marks the end; new rows belong above it, or a walk that stops there will miss them.
const MacroCallEntry<BuiltinFn> _builtins[] = {
    {"sgn", 376, builtinNotBuilt, BLTIN},
    {"sin", 377, builtinNotBuilt, BLTIN},
    {"cos", 378, builtinNotBuilt, BLTIN},
    {"tan", 379, builtinNotBuilt, BLTIN},
    {"asin", 380, builtinNotBuilt, BLTIN},
    {"acos", 381, builtinNotBuilt, BLTIN},
    {"atan", 382, builtinNotBuilt, BLTIN},
    {"log", 383, builtinNotBuilt, BLTIN},
    {"log10", 384, builtinNotBuilt, BLTIN},
    {"exp", 385, builtinNotBuilt, BLTIN},
    {"erf", 386, builtinNotBuilt, BLTIN},
    {"sqrt", 388, builtinNotBuilt, BLTIN},
    {"besselJ0", 400, builtinNotBuilt, BLTIN},
    {"besselJ1", 401, builtinNotBuilt, BLTIN},
    {"integer", 389, builtinNotBuilt, BLTIN},
    {"abs", 390, builtinNotBuilt, BLTIN},
    {"randX", 391, builtinNotBuilt, BLTIN},
    {"gRandX", 392, builtinNotBuilt, BLTIN},
    {"rseed", 393, builtinNotBuilt, BLTIN},
    {"readV", 394, builtinNotBuilt, BLTIN},
    {"nthArg", 319, builtinNotBuilt, BLTIN},
    {"getByteSwap", 396, builtinNotBuilt, BLTIN},
    {"setByteSwap", 397, builtinNotBuilt, BLTIN},
    {"getAutoSwap", 398, builtinNotBuilt, BLTIN},
    {"setAutoSwap", 399, builtinNotBuilt, BLTIN},
    {"debug", 395, debugFn, BLTIN},
    {nullptr, 0, nullptr, 0},
};

// These functions receive only the Machine, so each must pop its own operands, and their number
// and order have to match the class in the last column. The second column is no unique key: near
// and angleNear share 387 and the class NEAR, and only the function pointer separates them. The
// class may differ from the number, as with vvAdd, which has 411 but parses as CALL_AAE (291).
// Reserved rows repeat their number as the class because MTokenType has no name for it. The null
// name ends the table, so new rows go before it.
const MacroCallEntry<Opcode> _vCalls[] = {
    // Texts, arguments and commands.
    {"system", 308, callNotBuilt, CALL_T},
    {"argTest", 317, callNotBuilt, CALL_T},
    {"argVal", 318, callNotBuilt, CALL_T},
    {"getFmtCount", 318, callNotBuilt, CALL_T},
    {"strcpy", 301, callNotBuilt, CALL_TT},
    {"strcat", 300, callNotBuilt, CALL_TT},
    {"strcmp", 302, callNotBuilt, CALL_TT},
    {"strcasecmp", 303, callNotBuilt, CALL_TT},
    {"strexpr", 304, callNotBuilt, CALL_TT},
    {"strmatch", 305, callNotBuilt, CALL_TT},
    {"atomMatch", 307, callNotBuilt, CALL_TT},
    {"strstr", 306, callNotBuilt, CALL_TT},
    {"printf", 297, prntf, PRINTF},
    {"fprintf", 297, prntf, PRINTF},
    {"sprintf", 297, prntf, PRINTF},
    {"rotamerTest", 375, callNotBuilt, ROTAMER},

    // One array and a count.
    {"vInteger", 407, callNotBuilt, CALL_AE},
    {"vIntegral", 408, callNotBuilt, CALL_AE},
    {"vDerivative", 409, callNotBuilt, CALL_AE},
    {"vShow", 320, callNotBuilt, CALL_AE},
    {"vNeg", 346, callNotBuilt, CALL_AE},
    {"vExp", 348, callNotBuilt, CALL_AE},
    {"vErf", 349, callNotBuilt, CALL_AE},
    {"vAbs", 347, callNotBuilt, CALL_AE},
    {"vInv", 350, callNotBuilt, CALL_AE},
    {"vCos", 358, callNotBuilt, CALL_AE},
    {"vClipPos", 363, callNotBuilt, CALL_AE},
    {"vClipNeg", 364, callNotBuilt, CALL_AE},
    {"vSumPos", 365, callNotBuilt, CALL_AE},
    {"vSumNeg", 366, callNotBuilt, CALL_AE},
    {"vSin", 357, callNotBuilt, CALL_AE},
    {"vTan", 359, callNotBuilt, CALL_AE},
    {"vACos", 361, callNotBuilt, CALL_AE},
    {"vASin", 360, callNotBuilt, CALL_AE},
    {"vATan", 362, callNotBuilt, CALL_AE},
    {"vSin", 357, callNotBuilt, CALL_AE},
    {"vLog", 352, callNotBuilt, CALL_AE},
    {"vLog10", 351, callNotBuilt, CALL_AE},
    {"vSum", 402, callNotBuilt, CALL_AE},
    {"vSumSq", 403, callNotBuilt, CALL_AE},
    {"vRMS", 427, callNotBuilt, CALL_AE},
    {"vSumAbs", 404, callNotBuilt, CALL_AE},
    {"vMax", 405, callNotBuilt, CALL_AE},
    {"vMaxLoc", 428, callNotBuilt, CALL_AE},
    {"vMin", 406, callNotBuilt, CALL_AE},
    {"vMedian", 425, callNotBuilt, CALL_AE},
    {"reverse", 367, callNotBuilt, CALL_AE},

    // One array, a count and a value.
    {"vsAdd", 322, callNotBuilt, CALL_AEE},
    {"vsMult", 323, callNotBuilt, CALL_AEE},
    {"vsSet", 321, callNotBuilt, CALL_AEE},
    {"vPower", 345, callNotBuilt, CALL_AEE},
    {"vFloor", 353, callNotBuilt, CALL_AEE},
    {"vCeiling", 354, callNotBuilt, CALL_AEE},
    {"vRand", 355, callNotBuilt, CALL_AEE},
    {"vGRand", 356, callNotBuilt, CALL_AEE},
    {"fShift", 332, callNotBuilt, CALL_AEE},
    {"lShift", 335, callNotBuilt, CALL_AEE},
    {"rShift", 336, callNotBuilt, CALL_AEE},
    {"vMedianW", 426, callNotBuilt, CALL_AEE},
    {"vSmooth", 431, callNotBuilt, CALL_AEE},

    // Two arrays and a count.
    {"vvScale", 420, callNotBuilt, CALL_AAE},
    {"vvRMSD", 421, callNotBuilt, CALL_AAE},
    {"vvAdd", 411, callNotBuilt, CALL_AAE},
    {"vvSub", 412, callNotBuilt, CALL_AAE},
    {"vvMult", 413, callNotBuilt, CALL_AAE},
    {"vvDiv", 414, callNotBuilt, CALL_AAE},
    {"vvSwap", 418, callNotBuilt, CALL_AAE},
    {"vvCopy", 415, callNotBuilt, CALL_AAE},
    {"modulus", 341, callNotBuilt, CALL_AAE},
    {"magnitude", 342, callNotBuilt, CALL_AAE},
    {"pha", 340, callNotBuilt, CALL_AAE},
    {"vvMatInv", 419, callNotBuilt, CALL_AAE},
    {"fft", 326, callNotBuilt, CALL_AAE},
    {"ift", 327, callNotBuilt, CALL_AAE},
    {"hilbert", 330, callNotBuilt, CALL_AAE},
    {"hilbert180", 331, callNotBuilt, CALL_AAE},

    // Data-file units and headers.
    {"dReadHdr", 310, callNotBuilt, CALL_EAE},
    {"dRead", 311, callNotBuilt, CALL_EAE},
    {"dWrite", 312, callNotBuilt, CALL_EAE},
    {"dReadB", 313, callNotBuilt, CALL_EAE},
    {"dWriteB", 314, callNotBuilt, CALL_EAE},
    {"dOpen", 309, callNotBuilt, DOPEN},
    {"dClose", 316, callNotBuilt, DCLOSE},
    {"dSeek", 315, callNotBuilt, DSEEK},
    {"getParm", 436, callNotBuilt, GETPARM},
    {"setParm", 437, callNotBuilt, SETPARM},
    {"pnt2spec", 440, callNotBuilt, PNT2SPEC},
    {"spec2pnt", 441, callNotBuilt, SPEC2PNT},

    // One array, a count and two values.
    {"vRamp", 410, callNotBuilt, CALL_AEEE},
    {"vEstNoise", 424, callNotBuilt, CALL_AEEE},
    {"vLorentzR", 432, callNotBuilt, CALL_AEEE},
    {"vLorentzI", 433, callNotBuilt, CALL_AEEE},
    {"vGaussR", 434, callNotBuilt, CALL_AEEE},
    {"vGaussI", 435, callNotBuilt, CALL_AEEE},
    {"clShift", 333, callNotBuilt, CALL_AEEE},
    {"crShift", 334, callNotBuilt, CALL_AEEE},
    {"jMod", 371, callNotBuilt, CALL_AEEE},

    // Scalar calls of the machine.
    {"near", 387, nearTest, NEAR},
    {"angleNear", 387, angNearTest, NEAR},
    {"fMin", 283, fnMin, FMIN},
    {"fMax", 284, fnMax, FMAX},
    {"div", 285, fnDiv, FDIV},
    {"div1", 286, fnDiv1, FDIV1},
    {"fCond", 287, fnCond, FCOND},

    // Transforms, line shapes and fitting.
    {"vvCopyOff", 416, callNotBuilt, COPYOFF},
    {"vSim1D", 429, callNotBuilt, SIM1D},
    {"vSim1DG", 430, callNotBuilt, SIM1D},
    {"vLinLS", 369, callNotBuilt, LINLS},
    {"vLinLSTP", 370, callNotBuilt, LINLSTP},
    {"phase", 324, callNotBuilt, PHASE},
    {"vvPhase", 325, callNotBuilt, VVPHASE},
    {"vvProd", 417, callNotBuilt, VVPROD},
    {"vvBasis", 422, callNotBuilt, VVBASIS},
    {"apod", 374, callNotBuilt, APOD},

    // Reserved names.
    {"bft", 328, vNullM, 328},
    {"rft", 329, vNullM, 329},
    {"shuffle", 368, vNullM, 368},
    {"window", 338, vNullM, 338},
    {"solvent", 339, vNullM, 339},
    {"poly", 343, vNullM, 343},
    {"base", 344, vNullM, 344},
    {"lpBefore", 372, vNullM, 372},
    {"lpAfter", 373, vNullM, 373},
    {"ext", 337, vNullM, 337},
    {"getParmStr", 438, vNullM, 438},
    {"setParmStr", 439, vNullM, 439},
    {nullptr, 0, nullptr, 0},
};

}  // namespace vl::mlang

// The call tables: the one-argument built-ins and the calls on arrays,
// texts, units and headers, each row with the grammar class that fixes its
// argument pattern.
#include "macro/calls.h"
#include "macro/opcodes.h"

namespace vl::mlang {

namespace {

// The reserved names: no grammar rule takes them, so a macro that uses one
// does not parse.
void vNullM(Machine &) { execerror("Error: unimplemented vector call."); }

}  // namespace

const MacroCallEntry<BuiltinFn> _builtins[] = {
    {"sgn", 376, sgnFn, BLTIN},
    {"sin", 377, sinFn, BLTIN},
    {"cos", 378, cosFn, BLTIN},
    {"tan", 379, tanFn, BLTIN},
    {"asin", 380, asinFn, BLTIN},
    {"acos", 381, acosFn, BLTIN},
    {"atan", 382, atanFn, BLTIN},
    {"log", 383, Log, BLTIN},
    {"log10", 384, Log10, BLTIN},
    {"exp", 385, expFn, BLTIN},
    {"erf", 386, erfFn, BLTIN},
    {"sqrt", 388, sqrtFn, BLTIN},
    {"besselJ0", 400, besselJ0M, BLTIN},
    {"besselJ1", 401, besselJ1M, BLTIN},
    {"integer", 389, integer, BLTIN},
    {"abs", 390, absFn, BLTIN},
    {"randX", 391, randX, BLTIN},
    {"gRandX", 392, gRandX, BLTIN},
    {"rseed", 393, rSeed, BLTIN},
    {"readV", 394, readVar, BLTIN},
    {"nthArg", 319, ntharg, BLTIN},
    {"getByteSwap", 396, getByteSwapM, BLTIN},
    {"setByteSwap", 397, setByteSwapM, BLTIN},
    {"getAutoSwap", 398, getAutoSwapM, BLTIN},
    {"setAutoSwap", 399, setAutoSwapM, BLTIN},
    {"debug", 395, debugFn, BLTIN},
    {nullptr, 0, nullptr, 0},
};

const MacroCallEntry<Opcode> _vCalls[] = {
    // Texts, arguments and commands.
    {"system", 308, sysM, CALL_T},
    {"argTest", 317, argtest, CALL_T},
    {"argVal", 318, argval, CALL_T},
    {"getFmtCount", 318, getFmtCountM, CALL_T},
    {"strcpy", 301, strcpyM, CALL_TT},
    {"strcat", 300, strcatM, CALL_TT},
    {"strcmp", 302, strcmpM, CALL_TT},
    {"strcasecmp", 303, strcacmpM, CALL_TT},
    {"strexpr", 304, strexprM, CALL_TT},
    {"strmatch", 305, strmatchM, CALL_TT},
    {"atomMatch", 307, atomMatchM, CALL_TT},
    {"strstr", 306, strstrM, CALL_TT},
    {"printf", 297, prntf, PRINTF},
    {"fprintf", 297, prntf, PRINTF},
    {"sprintf", 297, prntf, PRINTF},
    {"rotamerTest", 375, rotamerTestM, ROTAMER},

    // One array and a count.
    {"vInteger", 407, vIntegerM, CALL_AE},
    {"vIntegral", 408, vIntegralM, CALL_AE},
    {"vDerivative", 409, vDerivativeM, CALL_AE},
    {"vShow", 320, vShowM, CALL_AE},
    {"vNeg", 346, vNegM, CALL_AE},
    {"vExp", 348, vExpM, CALL_AE},
    {"vErf", 349, vErfM, CALL_AE},
    {"vAbs", 347, vAbsM, CALL_AE},
    {"vInv", 350, vInvM, CALL_AE},
    {"vCos", 358, vCosM, CALL_AE},
    {"vClipPos", 363, vClipPosM, CALL_AE},
    {"vClipNeg", 364, vClipNegM, CALL_AE},
    {"vSumPos", 365, vSumPosM, CALL_AE},
    {"vSumNeg", 366, vSumNegM, CALL_AE},
    {"vSin", 357, vSinM, CALL_AE},
    {"vTan", 359, vTanM, CALL_AE},
    {"vACos", 361, vACosM, CALL_AE},
    {"vASin", 360, vASinM, CALL_AE},
    {"vATan", 362, vATanM, CALL_AE},
    {"vSin", 357, vSinM, CALL_AE},
    {"vLog", 352, vLogM, CALL_AE},
    {"vLog10", 351, vLog10M, CALL_AE},
    {"vSum", 402, vSumM, CALL_AE},
    {"vSumSq", 403, vSumSqM, CALL_AE},
    {"vRMS", 427, vRMSM, CALL_AE},
    {"vSumAbs", 404, vSumAbsM, CALL_AE},
    {"vMax", 405, vMaxM, CALL_AE},
    {"vMaxLoc", 428, vMaxLocM, CALL_AE},
    {"vMin", 406, vMinM, CALL_AE},
    {"vMedian", 425, vMedianM, CALL_AE},
    {"reverse", 367, reverseM, CALL_AE},

    // One array, a count and a value.
    {"vsAdd", 322, vsAddM, CALL_AEE},
    {"vsMult", 323, vsMultM, CALL_AEE},
    {"vsSet", 321, vsSetM, CALL_AEE},
    {"vPower", 345, vPowerM, CALL_AEE},
    {"vFloor", 353, vFloorM, CALL_AEE},
    {"vCeiling", 354, vCeilingM, CALL_AEE},
    {"vRand", 355, vRandM, CALL_AEE},
    {"vGRand", 356, vGRandM, CALL_AEE},
    {"fShift", 332, vFShiftM, CALL_AEE},
    {"lShift", 335, vLShiftM, CALL_AEE},
    {"rShift", 336, vRShiftM, CALL_AEE},
    {"vMedianW", 426, vMedianWM, CALL_AEE},
    {"vSmooth", 431, vSmoothM, CALL_AEE},

    // Two arrays and a count.
    {"vvScale", 420, vvScaleM, CALL_AAE},
    {"vvRMSD", 421, vvRMSDM, CALL_AAE},
    {"vvAdd", 411, vvAddM, CALL_AAE},
    {"vvSub", 412, vvSubM, CALL_AAE},
    {"vvMult", 413, vvMultM, CALL_AAE},
    {"vvDiv", 414, vvDivM, CALL_AAE},
    {"vvSwap", 418, vvSwapM, CALL_AAE},
    {"vvCopy", 415, vvCopyM, CALL_AAE},
    {"modulus", 341, modulusM, CALL_AAE},
    {"magnitude", 342, magnitudeM, CALL_AAE},
    {"pha", 340, phaM, CALL_AAE},
    {"vvMatInv", 419, vvMatInvM, CALL_AAE},
    {"fft", 326, fftM, CALL_AAE},
    {"ift", 327, iftM, CALL_AAE},
    {"hilbert", 330, hilbM, CALL_AAE},
    {"hilbert180", 331, hilb180M, CALL_AAE},

    // Data-file units and headers.
    {"dReadHdr", 310, dReadHdr, CALL_EAE},
    {"dRead", 311, dRead, CALL_EAE},
    {"dWrite", 312, dWrite, CALL_EAE},
    {"dReadB", 313, dReadB, CALL_EAE},
    {"dWriteB", 314, dWriteB, CALL_EAE},
    {"dOpen", 309, dOpen, DOPEN},
    {"dClose", 316, dClose, DCLOSE},
    {"dSeek", 315, dSeek, DSEEK},
    {"getParm", 436, getParmM, GETPARM},
    {"setParm", 437, setParmM, SETPARM},
    {"pnt2spec", 440, pnt2specM, PNT2SPEC},
    {"spec2pnt", 441, spec2pntM, SPEC2PNT},

    // One array, a count and two values.
    {"vRamp", 410, vRampM, CALL_AEEE},
    {"vEstNoise", 424, vEstNoiseM, CALL_AEEE},
    {"vLorentzR", 432, vLorentzRM, CALL_AEEE},
    {"vLorentzI", 433, vLorentzIM, CALL_AEEE},
    {"vGaussR", 434, vGaussRM, CALL_AEEE},
    {"vGaussI", 435, vGaussIM, CALL_AEEE},
    {"clShift", 333, vCLShiftM, CALL_AEEE},
    {"crShift", 334, vCRShiftM, CALL_AEEE},
    {"jMod", 371, vJModM, CALL_AEEE},

    // Scalar calls of the machine.
    {"near", 387, nearTest, NEAR},
    {"angleNear", 387, angNearTest, NEAR},
    {"fMin", 283, fnMin, FMIN},
    {"fMax", 284, fnMax, FMAX},
    {"div", 285, fnDiv, FDIV},
    {"div1", 286, fnDiv1, FDIV1},
    {"fCond", 287, fnCond, FCOND},

    // Transforms, line shapes and fitting.
    {"vvCopyOff", 416, vvMove2M, COPYOFF},
    {"vSim1D", 429, vSim1DM, SIM1D},
    {"vSim1DG", 430, vSim1DGM, SIM1D},
    {"vLinLS", 369, vLinLS, LINLS},
    {"vLinLSTP", 370, vLinLSTP, LINLSTP},
    {"phase", 324, vPhaseM, PHASE},
    {"vvPhase", 325, vvPhaseM, VVPHASE},
    {"vvProd", 417, vvProdM, VVPROD},
    {"vvBasis", 422, vvBasisM, VVBASIS},
    {"apod", 374, vApodM, APOD},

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

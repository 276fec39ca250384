// Families whose engine side is not written yet answer every call with its failure
// value, so callers see a clean "not available" rather than a missing symbol.
#include "kx_internal.h"

#define KX_STUB(ret, name, params) \
    ret kxreal::name params { return kx::failValue<ret>(#name); }
#define KX_FN(family, ret, name, params, args) KX_FN_##family(ret, name, params)

#define KX_FN_Util(ret, name, params)
#define KX_FN_Yuv(ret, name, params)
#define KX_FN_DeviceList(ret, name, params)
#define KX_FN_Stream(ret, name, params)
#define KX_FN_Picture(ret, name, params)
#define KX_FN_Image(ret, name, params)
#define KX_FN_WaveData(ret, name, params)
#define KX_FN_Frame(ret, name, params)
#define KX_FN_Packet(ret, name, params)
#define KX_FN_Track(ret, name, params)
#define KX_FN_CropCalc(ret, name, params)
#define KX_FN_Info(ret, name, params)
#define KX_FN_Config(ret, name, params)
#define KX_FN_Recorder(ret, name, params)
#define KX_FN_Player(ret, name, params)
#define KX_FN_Converter(ret, name, params)
#define KX_FN_Merger(ret, name, params)
#define KX_FN_Recognizer(ret, name, params)

#include "kxcodec_api.def"

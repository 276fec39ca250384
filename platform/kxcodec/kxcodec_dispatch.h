// The table every exported KXCodec_ function forwards through.
#ifndef KXCODEC_DISPATCH_H
#define KXCODEC_DISPATCH_H

#include "kxcodec.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KXCodecDispatch {
#define KX_FN(family, ret, name, params, args, kind, meaning) ret (*name) params;
#include "kxcodec_api.def"
#undef KX_FN
} KXCodecDispatch;

#ifdef __cplusplus
}
#endif

#endif

#include "brambleworth_encoder.h"

extern "C" BW_EXPORT uint32_t Brambleworth_DLL_Encode_Get_Versions_(ComponentVersions* versions) {
  (void)versions;
  return 0;
}

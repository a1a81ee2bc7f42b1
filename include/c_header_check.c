/* Compiled as C so the public headers stay plain C with their size checks. */
#include "brambleworth_decoder.h"
#include "brambleworth_encoder.h"
#include "brambleworth_installer.h"
#include "brambleworth_types.h"

int bw_c_header_check(void) { return (int)sizeof(BuildParameters); }

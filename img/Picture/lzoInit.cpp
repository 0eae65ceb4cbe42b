/*
 * Runs the LZO check on the first call and keeps its result; concurrent first callers wait for it.
 */
#include "img/Picture/lzoInit.h"
#include <lzo/lzo1x.h>

bool LzoReady()
{
  static const bool ready =
    __lzo_init_v2(0x2030, (int)sizeof(short), (int)sizeof(int), (int)sizeof(long), (int)sizeof(lzo_uint32_t),
                  (int)sizeof(lzo_uint), (int)lzo_sizeof_dict_t, (int)sizeof(char *), (int)sizeof(lzo_voidp),
                  (int)sizeof(lzo_callback_t)) == LZO_E_OK;
  return ready;
}

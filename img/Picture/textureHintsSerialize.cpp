#include "engine/ParamArchive/paramArchive.h"
#include "img/Picture/textureHints.h"

// Every call is logged as written here when it fails ("Error in statement:"),
// so the calls keep the compact form without spaces after the commas.
int TextureHints::Serialize(ParamArchive &ar)
{
  ARCHIVE_CALL(ar.Serialize("name",_name,0));
  ARCHIVE_CALL(ar.Serialize("limitSize",_limitSize,0,4096));
  ARCHIVE_CALL(ar.Serialize("enableDXT",_enableDXT,0,true));
  ARCHIVE_CALL(ar.Serialize("dynRange",_enableDynRange,0,true));
  ARCHIVE_CALL(ar.SerializeEnum("mipmapFilter",_mipmapFilter,0,TexMipDefault));
  ARCHIVE_CALL(ar.SerializeEnum("format",_format,0,TexFormDefault));
  ARCHIVE_CALL(ar.SerializeEnum("errorMetrics",_errorMode,0,TexErrEye));
  ARCHIVE_CALL(ar.SerializeEnum("channelSwizzleA",_channelSwizzle[0],0,TSAlpha));
  ARCHIVE_CALL(ar.SerializeEnum("channelSwizzleR",_channelSwizzle[1],0,TSRed));
  ARCHIVE_CALL(ar.SerializeEnum("channelSwizzleG",_channelSwizzle[2],0,TSGreen));
  ARCHIVE_CALL(ar.SerializeEnum("channelSwizzleB",_channelSwizzle[3],0,TSBlue));
  ARCHIVE_CALL(ar.Serialize("virtualSwizzle",_virtualSwizzle,0,true));
  ARCHIVE_CALL(ar.Serialize("autoreduce",_autoreduce,0,false));
  return 0;
}

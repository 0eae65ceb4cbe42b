/*
 * Holds the decoder module with its three entry points: a Load that finds one of them lacking
 * closes the module again.
 */
#include "img/Picture/jpgLibrary.h"
#include "essentials/appFrame.h"

JPGLibrary GJPGLibrary;
int JPGLibraryUseCount = 0;

JPGLibrary::~JPGLibrary()
{
  if (_module) PlatformJpegClose(_module);
  _module = nullptr;
}

void JPGLibrary::Load()
{
  _module = PlatformJpegOpen();
  if (!_module)
  {
    LogMessage("No jpg import library found");
    return;
  }
  ijlInit = _module->init;
  ijlRead = _module->read;
  ijlFree = _module->free;
  if (ijlInit && ijlRead && ijlFree)
  {
    LogMessage("JPGLibrary loaded");
    return;
  }
  LogMessage("Required JPG functions not found.");
  // Also nulls whichever entry points were found, so a caller testing ijlInit sees the load as
  // failed.
  Unload();
}

void JPGLibrary::Unload()
{
  if (!_module) return;
  LogMessage("JPGLibrary unloaded");
  PlatformJpegClose(_module);
  _module = nullptr;
  ijlInit = nullptr;
  ijlRead = nullptr;
  ijlFree = nullptr;
}

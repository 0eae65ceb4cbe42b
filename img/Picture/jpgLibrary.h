#pragma once
#include "platform/jpegModule.h"

// The JPEG decoder module, opened when a JPEG load starts and closed when
// no JPEG load is in progress any more (see JPGLibraryUseCount).
class JPGLibrary
{
  const JpegModule *_module = nullptr;

public:
  int (*ijlInit)(JpegCoreProperties *record) = nullptr;
  int (*ijlRead)(JpegCoreProperties *record, JpegReadMode mode) = nullptr;
  int (*ijlFree)(JpegCoreProperties *record) = nullptr;

  JPGLibrary() = default;
  JPGLibrary(const JPGLibrary &) = delete;
  JPGLibrary &operator=(const JPGLibrary &) = delete;
  // At exit a module still open is closed without a log line (the log sink
  // may be gone by then).
  ~JPGLibrary();

  // Opens the module and finds its entry points, logging the outcome.
  void Load();
  // Closes the module when one is open ("JPGLibrary unloaded").
  void Unload();
  bool IsLoaded() const { return _module != nullptr; }
};

extern JPGLibrary GJPGLibrary;
// The JPEG loads in progress.
extern int JPGLibraryUseCount;

#pragma once
// The stream family: input streams over files, parts of files and memory,
// output streams to files and memory, and their helpers.
#include "engine/QStream/fileBuffer.h"
#include "engine/QStream/pathHelper.h"
#include "engine/QStream/preprocessedStream.h"
#include "engine/QStream/qfstream.h"
#include "engine/QStream/qistream.h"
#include "engine/QStream/qostream.h"
#include "engine/QStream/utf8.h"

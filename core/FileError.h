#pragma once

// The program has one file error; the firmware image's loader raises it under the name its
// callers know it by.
#include "core/ProfileFile.h"

using EInOutError = EFileError;

// The engine library's resources: the ids of the front end's string table
// (English and French) and the module under which the table joins the
// resource chain.
#pragma once

#include "platform/win32/windows_types.h"

enum TessarinStringId : unsigned int {
  // The batch: log file, folders, files.
  IDS_BATCH_LOG_OPEN_ERROR = 3147,
  IDS_BATCH_MERGING_FACES = 3152,
  IDS_BATCH_MERGING_POINTS = 3154,
  IDS_BATCH_NO_FILE = 3156,
  IDS_BATCH_LOG_OPENED = 3158,
  IDS_BATCH_MAGIC_RATIO = 3159,
  IDS_BATCH_OPTIMIZING = 3160,
  IDS_BATCH_COMPLETED = 5163,
  IDS_BATCH_CANT_CREATE_FOLDER = 5177,
  IDS_BATCH_OK = 5293,
  IDS_BATCH_READING_SCENE = 9286,
  IDS_BATCH_SAVING_SCENE = 9378,
  IDS_BATCH_OUTPUT_UPDATES_SOURCE = 9431,
  IDS_BATCH_SCENE_COUNTS = 9511,
  // The command-line banner: "%s (SDK %d)" and the ownership notice.
  IDS_COMMAND_LINE_BANNER = 3211,
};

// The destination folder of a batch by default (".\Results"), and the
// cancel notice; both texts belong to the foundation library's table.
inline constexpr unsigned int IDS_BATCH_DEFAULT_DESTINATION = 5168;
inline constexpr unsigned int IDS_OPERATION_CANCELED = 5387;

// The module of the front end's string table.
HINSTANCE TessarinStringModule();
// Puts the table into the resource chain when it is not there; true when it
// had to be added.
bool JoinTessarinResources();

#include "tessarincore/multiresolution/mr_reader.h"

// A reader without read records knows no object.
bool CMRReader::BuildCancelObject(CMRBaseObject*, bool) { return false; }

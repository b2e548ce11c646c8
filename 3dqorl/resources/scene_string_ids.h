// Ids of the 3D library's strings that more than one file loads: the scene
// files and the engine's batch name materials and give the Maya notice with
// the same texts.
#pragma once

// "Material", the word before a material's number.
inline constexpr unsigned int IDS_MATERIAL_WORD = 9486;
// The Maya notice: its title, and how to set the bridge up.
inline constexpr unsigned int IDS_MAYA_FILES_TITLE = 9542;
inline constexpr unsigned int IDS_MAYA_FILES_SETUP = 9494;

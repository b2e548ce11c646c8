// Ids of the 3D library's strings that more than one file loads: the scene
// files and the engine's batch name materials, log the steps of a scene's
// preparation and give the Maya notice with the same texts.
#pragma once

// "Material", the word before a material's number.
inline constexpr unsigned int IDS_MATERIAL_WORD = 9486;
// The Maya notice: its title, and how to set the bridge up.
inline constexpr unsigned int IDS_MAYA_FILES_TITLE = 9542;
inline constexpr unsigned int IDS_MAYA_FILES_SETUP = 9494;
// The steps of preparing a scene for writing or for use, as the log shows
// them.
inline constexpr unsigned int IDS_CREATING_UV = 9196;  // "Creating UV for the scene"
inline constexpr unsigned int IDS_CHANGE_ORIENTATION = 9205;  // "Change scene orientation"
inline constexpr unsigned int IDS_REMOVING_OBJECT = 9207;  // "Removing object %s"
inline constexpr unsigned int IDS_CONCATENATING_SCENE = 9211;  // "Concatenating 3D scene"
inline constexpr unsigned int IDS_SWAP_COORDINATES = 9212;  // "Swap coordinates"
// The scene information tags: their display names and groups.
inline constexpr unsigned int IDS_TAG_SCENE_NODES = 9561;  // "Scene Node Number"
inline constexpr unsigned int IDS_TAG_FACE_NUMBER = 9558;  // "Scene Face Number"
inline constexpr unsigned int IDS_TAG_POINT_NUMBER = 9560;  // "Scene Point Number"
inline constexpr unsigned int IDS_TAG_SCENE_GROUP = 9545;  // "Scene"
inline constexpr unsigned int IDS_TAG_OBJECT_GROUP = 9520;  // "Object"

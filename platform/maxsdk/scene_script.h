// The test host's scene scripts: UTF-8 text, one statement a line, that
// builds a scene of nodes, objects, modifiers, materials and maps in the
// core interface. Words are separated by blanks; a word in double quotes
// may hold blanks (no escapes); "#" starts a comment line.
//
//   time T                       current time in ticks
//   folder PATH                  folder of the current scene file
//   mapfolder PATH               one more bitmap folder
//   object KIND NAME             KIND: tri, edit, poly, shape, helper
//     v X Y Z [sel]              a vertex (selected)
//     f A B C [SMOOTH [MATID]]   a triangle (tri, edit)
//     p SMOOTH MATID A B C...    a polygon (poly)
//     k X Y Z                    a knot (shape)
//     map CH                     map channel CH (0 to 99) of a mesh ...
//     tv U V W                   ... a map vertex
//     tf A B C                   ... a map face
//     vcdisplay CH               vertex colours shown from channel CH
//     n X Y Z [explicit]         a specified normal
//     nf FACE A B C              the normal ids of a face's corners (-1:
//                                not specified)
//   modifier NAME CLASS INPUT DEPENDS DX DY DZ [channels=MASK]
//                                INPUT: tri, deform, map or patch;
//                                DEPENDS: topology or plain; MASK: the
//                                channels it changes
//   material KIND NAME [A B]     KIND: std, multi, generic (class A B)
//     ambient|diffuse|specular R G B, shininess S, opacity O
//     sub I NAME|-               sub-material I of a multi material
//     slot I TEXMAP              sub-map I
//     block B ID int V | block B ID map TEXMAP
//   texmap KIND NAME [A B]       KIND: bitmap, vcolor, generic (class A B)
//     file PATH, channel C, slot I TEXMAP, block B ID int V
//   node NAME OBJECT|- [parent=NAME] [material=NAME] [wire=RGB] [hidden]
//        [group] [selected]      parent: the first node of that name
//     tm 12 NUMBERS              node transform, rows 0 to 3
//     offset 12 NUMBERS          object offset
//     modifier NAME              puts a modifier on top of the node's stack
//
// Objects, modifiers, materials and maps have names of their own kind that
// are unique; a statement that names a missing thing, a number that does
// not parse, a count beyond the limits or a statement out of place fails
// the read with the line, and the scene is left empty.
#pragma once

#include <string>
#include <string_view>

class Interface;

namespace maxhost {

// Largest count of vertices, faces, map values or normals of one object.
inline constexpr std::size_t kScriptElementLimit = 1u << 20;

struct ScriptResult {
  bool ok = true;
  int line = 0;
  std::string error;
};

// Replaces the interface's scene with the one the text describes.
ScriptResult ReadSceneScript(Interface& core, std::string_view text);

}  // namespace maxhost

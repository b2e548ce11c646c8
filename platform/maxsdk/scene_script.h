// The test host's scene scripts: UTF-8 text, one statement a line, that
// builds a scene of nodes, objects, modifiers, materials and maps in the
// core interface. Words are separated by blanks; a word in double quotes
// may hold blanks (no escapes); "#" starts a comment line.
//
//   time T                       current time in ticks
//   folder PATH                  folder of the current scene file
//   mapfolder PATH               one more bitmap folder
//   object KIND NAME [A B]       KIND: tri, edit, poly, shape, helper (of
//                                class A B), dummy
//     v X Y Z [sel]              a vertex (selected)
//     f A B C [SMOOTH [MATID [EDGES]]]
//                                a triangle (tri, edit); EDGES: the mask of
//                                its visible edges
//     closed                     the shape is closed
//     box X Y Z X Y Z            the corners of a dummy's box
//     p SMOOTH MATID A B C...    a polygon (poly)
//     k X Y Z                    a knot (shape)
//     map CH                     map channel CH (0 to 99) of a mesh ...
//     tv U V W                   ... a map vertex
//     tf A B C                   ... a map face
//     vcdisplay CH               vertex colours shown from channel CH
//     n X Y Z [explicit]         a specified normal
//     nflags F                   the flags of the specified normals
//     nf FACE A B C [MASK]       the normal ids of a face's corners and the
//                                mask of those specified (without: the
//                                corners whose id is not -1)
//   modifier NAME CLASS INPUT DEPENDS DX DY DZ [channels=MASK]
//                                INPUT: tri, deform, map or patch;
//                                DEPENDS: topology or plain; MASK: the
//                                channels it changes
//   material KIND NAME [A B]     KIND: std, multi, generic (class A B)
//     name TEXT                  the name shown, when not the script's name
//     ambient|diffuse|specular R G B, shininess S, opacity O, flags F
//     sub I NAME|-               sub-material I of a multi material
//     slot I TEXMAP              sub-map I
//     channel C                  a map channel required
//     block B ID int V | block B ID float V | block B ID map TEXMAP
//   texmap KIND NAME [A B]       KIND: bitmap, vcolor, generic (class A B)
//     file PATH, uvw SOURCE CHANNEL, and as a material: name, channel,
//     slot, block
//   node NAME OBJECT|- [parent=NAME|parent=#N] [material=NAME] [wire=RGB]
//        [hidden] [group] [open] [member] [memberopen] [selected]
//                                parent: the first node of that name, or
//                                the node of the Nth node statement (from 0)
//     tm 12 NUMBERS              node transform, rows 0 to 3
//     offset 12 NUMBERS          object offset
//     userprops HEX              the user properties, UTF-8 in hex digits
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

// Writes the interface's scene as a script that ReadSceneScript reads back
// as it was: the time, the folders, every node in its place with its
// settings, each node's object as the node shows it (the modifier stack
// applied, a mesh of the evaluation; an object without modifiers written
// once for all the nodes that show it) and the materials and maps the nodes
// reach. False with the reason when the scene holds what a script cannot:
// text with a double quote or a line break, an object of a kind the script
// has not, a map that holds itself.
bool WriteSceneScript(Interface& core, std::string& text, std::string& error);

}  // namespace maxhost

// The 3D library's tag catalogue: the foundation's tags plus five that say
// how large a scene, or the nodes a template speaks of, is.
//
//   <scenenodenbr>   nodes with an object in the scene (the root not counted)
//   <scenefacenbr>   faces of the scene
//   <scenepointnbr>  points of the scene
//   <nodefacenbr>    faces of the context's nodes
//   <nodepointnbr>   points of the context's nodes
//
// The context bag names the scene ('SCEN') and a node ('NODE'); its 'MODE'
// word says which nodes the node tags count: bit 2 the 'NODE' node, bit 4
// (without bit 2) the scene's selected nodes.
#pragma once

#include "qorltools/runtime/fourcc.h"
#include "qorltools/services/tag_catalogue.h"

class C3DTags : public CTags {
 public:
  static constexpr unsigned int kSceneClass = FCC("3DSC");
  static constexpr unsigned int kNodeClass = FCC("3DND");
  static constexpr unsigned int kSceneNodes = FCC("SCNO");
  static constexpr unsigned int kSceneFaces = FCC("SCFN");
  static constexpr unsigned int kScenePoints = FCC("SCPN");
  static constexpr unsigned int kNodeFaces = FCC("NOFB");
  static constexpr unsigned int kNodePoints = FCC("NOPB");
  // Bits of the context's 'MODE'.
  static constexpr unsigned int kModeContextNode = 2;
  static constexpr unsigned int kModeSelectedNodes = 4;

  C3DTags() = default;
  C3DTags(const C3DTags&) = default;
  C3DTags& operator=(const C3DTags&) = default;
  ~C3DTags() override = default;

  void InitTags() override;
  bool UpdateTags(const CTagContext& context, const CTagInfo& info, CTagValue& value) override;

 protected:
  bool GetSceneDataFromTag(const CTagContext& context, const CTagInfo& info, CTagValue& value);
  bool GetNodeDataFromTag(const CTagContext& context, const CTagInfo& info, CTagValue& value);
};

// Makes a process-wide C3DTags the application's catalogue (a program does
// at start-up, so that notes fill in the scene's tags).
void Install3DTags();

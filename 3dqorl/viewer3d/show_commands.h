// The viewer commands that change which nodes are displayed, bring back
// what was hidden, and open the properties of a node or a material. Each
// pair of an objects and a materials form shares one implementation; the
// materials forms drive the material tree pane.
#pragma once

#include "3dqorl/viewer3d/command_3d.h"
#include "qorltools/runtime/xarray.h"

class C3DMaterialTree;
class C3DSceneNode;

// The commands' ids.
inline constexpr unsigned int kShowAllCommand = FCC("SWAL");
inline constexpr unsigned int kShowSelectionCommand = FCC("SWSL");
inline constexpr unsigned int kHideSelectionCommand = FCC("SWHD");
inline constexpr unsigned int kReshowCommand = FCC("SWRE");
inline constexpr unsigned int kNodePropertiesCommand = FCC("SPRO");
inline constexpr unsigned int kMaterialShowAllCommand = FCC("MWAL");
inline constexpr unsigned int kMaterialHideAllCommand = FCC("MWHA");
inline constexpr unsigned int kMaterialPropertiesCommand = FCC("MPRO");

// Whether a command works on the scene's nodes (true) or its materials.
class C3DGenericShow {
 public:
  bool IsObjectsForm() const { return m_objects; }

 protected:
  bool m_objects = true;
};

// The base of the show and hide commands: identity, texts and access from
// a table row of the objects or the materials form.
class C3DShowCommandBase : public C3DCommand {
 public:
  struct Texts {
    unsigned int id, category, name, help;
  };
  CXTString<wchar_t> GetName() const override;
  CCommandID GetCommandID() const override;
  int OnGetHelp(HelpInfo type, CXTString<wchar_t>& text) override;

 protected:
  virtual const Texts& GetTexts() const = 0;
  // The command state every member carries, then the access.
  void InitAccess(unsigned int key, unsigned int modifiers, unsigned int options, unsigned int bitmap,
                  int menuPosition, int toolbarPosition);
  // The materials form: no shortcut, options 80.
  void UseMaterialAccess();
  // The material tree of the frame's materials pane, null without it.
  C3DMaterialTree* GetMaterialTree() const;
};

class C3DShowAll : public C3DShowCommandBase, public C3DGenericShow {
 public:
  C3DShowAll();
  CommandResult OnApplyCommand() override;
  CommandResult OnApplyCommand(C3DScene* scene) override;

 protected:
  const Texts& GetTexts() const override;
};

class C3DShowHideSel : public C3DShowCommandBase, public C3DGenericShow {
 public:
  C3DShowHideSel();
  void UpdateState() override;
  CommandResult OnApplyCommand() override;
  CommandResult OnApplyCommand(C3DScene* scene) override;

  // The nodes the last hiding run hid, and whether they were selected.
  CXArray<unsigned long long>& GetHiddenList() { return m_hidden; }
  bool GetReselect() const { return m_reselect; }
  void SetHidden(const CXArray<unsigned long long>& ids, bool reselect);

 protected:
  const Texts& GetTexts() const override;

  CXArray<unsigned long long> m_hidden;
  bool m_reselect = false;
};

class C3DShowSelection : public C3DShowCommandBase {
 public:
  C3DShowSelection();
  void UpdateState() override;
  CommandResult OnApplyCommand(C3DScene* scene) override;

 protected:
  const Texts& GetTexts() const override;
};

class C3DReshow : public C3DShowCommandBase {
 public:
  C3DReshow();
  void UpdateState() override;
  CommandResult OnApplyCommand(C3DScene* scene) override;

 protected:
  const Texts& GetTexts() const override;
  C3DShowHideSel* GetHideCommand() const;
};

class C3DNodePropertiesCommand : public C3DShowCommandBase, public C3DGenericShow {
 public:
  C3DNodePropertiesCommand();
  // Enabled while there is something to show: a selected node (objects) or
  // a selected material in the materials pane.
  void UpdateState() override;
  CommandResult OnOpenCommand(unsigned int& flags, void* data) override;
  CommandResult OnApplyCommand() override;
  C3DSceneNode* GetNode() const { return m_node; }

 protected:
  const Texts& GetTexts() const override;
  C3DSceneNode* m_node = nullptr;
};

class C3DMaterialShowAll : public C3DShowAll {
 public:
  C3DMaterialShowAll();
};

class C3DMaterialHideAll : public C3DShowHideSel {
 public:
  C3DMaterialHideAll();
};

class C3DMaterialPropertiesCommand : public C3DNodePropertiesCommand {
 public:
  C3DMaterialPropertiesCommand();
};

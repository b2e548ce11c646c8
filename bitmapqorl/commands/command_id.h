// Command identity: CCommandID (group, module, class, category, id and
// version, each a four-character code or a number), the enumerations of the
// command interface and the framework's registered window messages.
#pragma once

#include <cstdint>

#include "platform/win32/windows_types.h"
#include "qorltools/runtime/fourcc.h"

class CCommandID {
 public:
  // All values 0, version 1.
  CCommandID() = default;
  CCommandID(unsigned int group, unsigned int module, unsigned int commandClass, unsigned int category,
             unsigned int id, unsigned int version = 1)
      : m_group(group), m_module(module), m_class(commandClass), m_category(category), m_id(id), m_version(version) {}
  CCommandID(const CCommandID&) = default;
  CCommandID& operator=(const CCommandID&) = default;
  CCommandID& operator=(CCommandID&&) = default;

  unsigned int GetGroup() const { return m_group; }
  unsigned int GetModule() const { return m_module; }
  unsigned int GetClass() const { return m_class; }
  unsigned int GetCategory() const { return m_category; }
  unsigned int GetID() const { return m_id; }
  unsigned int GetVersion() const { return m_version; }
  // Module first, then group.
  void SetType(unsigned int module, unsigned int group) {
    m_module = module;
    m_group = group;
  }
  void SetClass(unsigned int commandClass) { m_class = commandClass; }
  void SetCategory(unsigned int category) { m_category = category; }
  void SetID(unsigned int id) { m_id = id; }
  void SetVersion(unsigned int version) { m_version = version; }

  // Different in group, module, id or version; class and category do not
  // count, as they do not for a stored parameter set.
  int operator!=(const CCommandID& other) const {
    return (m_group != other.m_group || m_module != other.m_module || m_id != other.m_id ||
            m_version != other.m_version)
               ? 1
               : 0;
  }

  // The stored form: the six values as 32-bit little-endian words in the
  // order group, module, class, category, id, version.
  static constexpr unsigned int kStoredSize = 24;
  void Store(unsigned char (&bytes)[kStoredSize]) const;
  static CCommandID Load(const unsigned char (&bytes)[kStoredSize]);

 private:
  uint32_t m_group = 0;
  uint32_t m_module = 0;
  uint32_t m_class = 0;
  uint32_t m_category = 0;
  uint32_t m_id = 0;
  uint32_t m_version = 1;
};
static_assert(sizeof(CCommandID) == CCommandID::kStoredSize);

// Command classes.
inline constexpr unsigned int COMMAND_SIMPLE = FCC("SIMP");
inline constexpr unsigned int COMMAND_INTERACTIVE = FCC("INTE");
inline constexpr unsigned int COMMAND_DIALOG = FCC("DIAL");

enum CommandResult : int {
  CMD_OK = 0,
  CMD_STAY = 1,
  CMD_UNKNOWN_ID = 2,
  CMD_APPLY_REFUSED = 4,
  CMD_DIALOG_FAILED = 5,
  CMD_NOT_APPLIED = 7,
  CMD_OPENED = 9,
  CMD_NO_COMMAND = 10,
  CMD_CANCELLED = 11,
};

enum CommandValidation : int {
  VALIDATE_APPLY = 1,
  VALIDATE_CANCEL = 2,
  VALIDATE_ASK = 3,
  VALIDATE_ASK_YESNO = 4,
  VALIDATE_CLOSE = 5,
};

enum DialogValidation : int {
  DIALOG_VALIDATE = 1,
  DIALOG_CANCEL = 2,
};

// What GetOptions answers: the keys a running command offers.
enum CommandOptions : unsigned int {
  OPT_PREVIOUS_STEP = 0x1,
  OPT_VALIDATE = 0x2,
  OPT_CANCEL = 0x4,
  OPT_OPTIONS = 0x10000,
};

enum HelpInfo : int {
  HELP_DESCRIPTION = 1,
  HELP_HTML = 2,
  HELP_TEXT = 3,
  HELP_HINT = 4,
  HELP_KEYS = 5,
  HELP_INFO = 6,
  HELP_NO_PARAMETERS = 7,
};

// State bits of a command; derived commands may use other bits.
enum CommandState : unsigned int {
  CS_INACTIVE = 0x1,
  CS_ENABLED = 0x2,
  CS_SHORTCUT = 0x4,
  CS_CHECKED = 0x8,
  CS_MODAL = 0x10,
  CS_POPUP = 0x20,
  CS_NO_RIGHT_MENU = 0x40,
  CS_APPLIED = 0x100,
  CS_CANCELS_CURRENT = 0x1000,
  CS_NAME_CAN_CHANGE = 0x2000,
  CS_PASSIVE = 0x4000,
  CS_LAST_COMMAND = 0x8000,
  CS_STAYS_UNDER = 0x10000,
};

// Mode bits of a command's dialog.
inline constexpr unsigned int DIALOG_MODE_MODAL = 0x1;
inline constexpr unsigned int DIALOG_MODE_OWN_VALIDATE = 0x2;
inline constexpr unsigned int DIALOG_MODE_OWN_CANCEL = 0x4;

// Open flags of a run.
enum CommandRunFlags : unsigned int {
  RUN_OPEN_DIALOG = 0x1,
  RUN_APPLY = 0x2,
  RUN_VOLATILE = 0x4,
  RUN_STACKED = 0x8,
  RUN_NO_RUN = 0x10,
  RUN_REOPEN = 0x20,
};

// Window ids of the right-button menu of a running command.
inline constexpr unsigned int ID_COMMAND_RIGHT_OPTIONS = 0xC064;
inline constexpr unsigned int ID_COMMAND_RIGHT_CANCEL = 0xC065;
inline constexpr unsigned int ID_COMMAND_RIGHT_VALIDATE = 0xC066;

// Registered once when the library loads.
extern const UINT WM_COMMANDFRAME_REGISTER_MSG;   // "CommandFrameWndRegisterMsg"
extern const UINT WM_COMMANDDIALOG_REGISTER_MSG;  // "CommandDialogRegisterMsg"
extern const UINT WM_IMAGESCTRL_NOTIFICATION;     // "ImagesCtrlNotify"

// The Maya programming interface the bridge program is written against: an
// in-memory dependency graph and DAG, the MEL commands the bridge sends, and
// scene files saved and opened as Maya ASCII.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class MString {
public:
  MString() = default;
  MString(const char* s) : text_(s ? s : "") {}
  MString(std::string s) : text_(std::move(s)) {}
  const char* asChar() const { return text_.c_str(); }
  const std::string& str() const { return text_; }
  unsigned length() const { return static_cast<unsigned>(text_.size()); }
  float asFloat() const;
  bool operator==(const MString& o) const { return text_ == o.text_; }
  MString& operator+=(const MString& o) { text_ += o.text_; return *this; }
  friend MString operator+(MString a, const MString& b) { return a += b; }
private:
  std::string text_;
};

class MStatus {
public:
  enum MStatusCode { kSuccess = 0, kFailure = 1, kInvalidParameter = 5, kNotFound = 6, kNotImplemented = 7 };
  MStatus(MStatusCode code = kSuccess) : code_(code) {}
  MStatus(MStatusCode code, MString text) : code_(code), text_(std::move(text)) {}
  MStatusCode statusCode() const { return code_; }
  MString errorString() const { return text_; }
  explicit operator bool() const { return code_ == kSuccess; }
  bool operator==(MStatusCode c) const { return code_ == c; }
  bool operator!=(MStatusCode c) const { return code_ != c; }
private:
  MStatusCode code_;
  MString text_;
};

// One attribute value as a setAttr line holds it: an optional data type and
// its tokens (numbers, booleans and strings, unquoted).
struct MAttrValue {
  std::string type;
  std::vector<std::string> tokens;
  bool operator==(const MAttrValue&) const = default;
};

struct MConnection {
  std::uint32_t srcNode;
  std::string srcAttr;
  std::uint32_t dstNode;
  std::string dstAttr;
};

// A handle to one node of the current scene; null once the node is deleted
// or the scene is emptied.
class MObject {
public:
  MObject() = default;
  bool isNull() const;
  std::uint32_t id() const { return id_; }
  bool operator==(const MObject&) const = default;
  static const MObject kNullObj;
private:
  friend class MDependencyGraph;
  explicit MObject(std::uint32_t id, std::uint64_t generation) : id_(id), generation_(generation) {}
  std::uint32_t id_ = 0;
  std::uint64_t generation_ = 0;
};

// The current scene. Node types are plain names; DAG node types (transform
// and the shapes) have a parent and children, every other node is a
// dependency node only.
class MDependencyGraph {
public:
  static MDependencyGraph& current();

  void clear();
  MObject createNode(std::string_view type, std::string_view name, MObject parent = MObject(), MStatus* status = nullptr);
  MStatus deleteNode(MObject node);
  // The node of a name, or of a DAG path: "|a|b" from the top, "a|b" as
  // the end of a path. A name that several DAG nodes share gives the first.
  MObject findNode(std::string_view name) const;
  std::vector<MObject> nodes() const;
  std::size_t nodeCount() const { return nodes_.size(); }

  std::string typeName(MObject node) const;
  std::string name(MObject node) const;
  MStatus setName(MObject node, std::string_view wanted, std::string* given = nullptr);
  MObject parent(MObject node) const;
  std::vector<MObject> children(MObject node) const;
  MStatus addChild(MObject parent, MObject child);
  std::string fullPathName(MObject node) const;

  MStatus setAttr(MObject node, std::string_view attr, MAttrValue value);
  const MAttrValue* getAttr(MObject node, std::string_view attr) const;
  const std::map<std::string, MAttrValue>* attributes(MObject node) const;

  MStatus connect(MObject src, std::string_view srcAttr, MObject dst, std::string_view dstAttr);
  // Removes the connection between the two attributes (names compared as
  // the node types describe them).
  MStatus disconnect(MObject src, std::string_view srcAttr, MObject dst, std::string_view dstAttr);
  std::vector<MConnection> connections() const;
  MObject node(std::uint32_t id) const;

  static bool isDagType(std::string_view type);
  static bool isValidName(std::string_view name);
  // The name with every character a name cannot hold made an underscore,
  // and an underscore before a leading digit; empty for an empty name.
  static std::string legalName(std::string_view name);

private:
  friend class MObject;
  struct Node {
    std::string type, name;
    std::uint32_t parent = 0;
    std::map<std::string, MAttrValue> attrs;
  };
  const Node* find(MObject o) const;
  Node* find(MObject o);
  std::string uniqueName(std::string_view wanted, std::uint32_t scope, std::uint32_t self = 0) const;
  bool nameTaken(std::string_view name, std::uint32_t scope, std::uint32_t self) const;
  std::uint32_t scopeOf(const Node& n) const;

  std::map<std::uint32_t, Node> nodes_;
  std::vector<MConnection> connections_;
  std::uint32_t nextId_ = 1;
  std::uint64_t generation_ = 1;
};

class MGlobal {
public:
  static MStatus executeCommand(const MString& command, bool display = false, bool undoable = false);
  static MStatus executeCommand(const MString& command, MString& result, bool display = false, bool undoable = false);
  static void displayError(const MString& text);
  static void displayWarning(const MString& text);
  static MString mayaVersion();
  // The errors shown since the last call, oldest first.
  static std::vector<std::string> takeErrors();
  // The commands run since the last call, oldest first, as they were given.
  static std::vector<std::string> takeCommands();
  static std::vector<MObject> activeSelection();
};

class MFileIO {
public:
  static MStatus newFile(bool force);
  static MStatus open(const MString& path, const char* type = nullptr, bool force = false);
  static MStatus saveAs(const MString& path, const char* type = nullptr, bool force = false);
  static MString currentFile();
};

class MLibrary {
public:
  static MStatus initialize(const char* applicationName, bool viewLicense = false);
  static void cleanup(int exitStatus = 0, bool exitWhenDone = true);
  static bool isInitialized();
};

namespace mayaascii {
// Writes the current scene as Maya ASCII text.
std::string write(const MDependencyGraph& graph, std::string_view fileName);
// Replaces the current scene with the one the text describes; a malformed
// text leaves the scene empty and answers the failure with its line.
MStatus read(MDependencyGraph& graph, std::string_view text);
// The same from a stream, read a chunk at a time.
MStatus read(MDependencyGraph& graph, std::istream& in);
// Splits MEL text into statements of words; quoted words lose their quotes.
struct Word {
  std::string text;
  bool quoted = false;
};
struct Statement {
  std::vector<Word> words;
  std::size_t line = 1;
};
MStatus parse(std::string_view text, std::vector<Statement>& out);
// Statements one at a time, from text in memory or from a stream read in
// chunks; the length of one word is the only limit.
class StatementReader {
 public:
  explicit StatementReader(std::string_view text);
  explicit StatementReader(std::istream& in);
  // The next statement into st; st has no words at the end of the text.
  MStatus next(Statement& st);

 private:
  static constexpr std::size_t kChunk = 1 << 16;
  // True when n characters are ready at m_pos.
  bool ensure(std::size_t n);
  std::string_view m_view;
  std::size_t m_pos = 0, m_line = 1;
  std::istream* m_in = nullptr;
  std::string m_buffer;
};
std::string quote(std::string_view s);
}  // namespace mayaascii

/*
 * Runs a small set of MEL commands, the scene file operations and library start-up against the
 * current MDependencyGraph. executeCommand parses the text into statements and hands them in order
 * to runStatement, which branches on the first word; the first failure ends the run. One static
 * session, shared by these entry points, holds the selection, string variables, current file and
 * the logs of errors and commands. Failures of commands and file operations go through fail, which
 * logs the text and returns it as a status.
 */
#include "platform/mayaapi/maya_api.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// The two logs grow until takeErrors and takeCommands empty them. Variables are keyed with their
// dollar sign, as in "$name".
struct Session {
  bool initialized = false;
  std::vector<std::string> errors;
  std::vector<std::string> commands;
  std::vector<MObject> selection;
  std::map<std::string, std::string> stringVariables;
  std::string currentFile;
};

Session& session() {
  static Session s;
  return s;
}

MDependencyGraph& graph() { return MDependencyGraph::current(); }

using mayaascii::Word;

MObject lookup(const std::string& nameOrPath) { return graph().findNode(nameOrPath); }

// Word 0 is the command, and a flag in last place has no value. Quoted words are never flags. An
// absent flag and an empty value both give an empty string; hasFlag tells them apart.
std::string flagValue(const std::vector<Word>& w, const char* flag) {
  for (std::size_t i = 1; i + 1 < w.size(); ++i)
    if (!w[i].quoted && w[i].text == flag) return w[i + 1].text;
  return std::string();
}

bool hasFlag(const std::vector<Word>& w, const char* flag) {
  for (std::size_t i = 1; i < w.size(); ++i)
    if (!w[i].quoted && w[i].text == flag) return true;
  return false;
}

// Replaces $variables with their stored text.
std::string expand(const Word& w) {
  // Quoted words stay literal even with a leading dollar sign. An unknown variable expands to an
  // empty string, not to an error.
  if (w.quoted || w.text.empty() || w.text[0] != '$') return w.text;
  auto it = session().stringVariables.find(w.text);
  return it == session().stringVariables.end() ? std::string() : it->second;
}

// Callers pass the returned status up as it is, so a failure is logged once.
MStatus fail(const std::string& cmd, const std::string& why) {
  std::string text = cmd + ": " + why;
  MGlobal::displayError(text);
  return MStatus(MStatus::kFailure, text);
}

// The polygon stand-in of a surface conversion: a new transform with an
// empty mesh, fed by the surface's world geometry.
MStatus convertSurface(const std::string& cmd, const std::string& type, const std::string& path, MString& result) {
  MObject surface = lookup(path);
  // A transform stands for its child of the wanted type, the last one if there are several. The
  // child list is taken once, before surface is reassigned.
  if (graph().typeName(surface) == "transform")
    for (MObject c : graph().children(surface))
      if (graph().typeName(c) == type) surface = c;
  if (graph().typeName(surface) != type) return fail(cmd, "no " + type + " named \"" + path + "\"");
  MObject xf = graph().createNode("transform", graph().name(surface) + "Poly");
  MObject mesh = graph().createNode("mesh", graph().name(xf) + "Shape", xf);
  graph().connect(surface, "worldSpace", mesh, "inMesh");
  // The caller gets the new transform's name, not the mesh's.
  result = graph().name(xf);
  return MStatus::kSuccess;
}

// Needs at least one word. Only commands that produce a value write result, so after several
// statements it holds the last value produced.
MStatus runStatement(const std::vector<Word>& w, MString& result) {
  const std::string& cmd = w[0].text;
  Session& s = session();
  if (cmd == "string" && w.size() >= 2) {
    // string $name = `command ...`;  — the command part arrives as words after '='.
    std::string var = w[1].text;
    if (w.size() >= 4 && w[2].text == "=") {
      std::vector<Word> inner(w.begin() + 3, w.end());
      // The backquotes arrive attached to the first and last words, or as a word of their own,
      // which is empty once stripped and is dropped.
      if (!inner.empty() && inner.front().text.starts_with("`")) inner.front().text.erase(0, 1);
      if (!inner.empty() && inner.back().text.ends_with("`")) inner.back().text.pop_back();
      if (!inner.empty() && inner.back().text.empty()) inner.pop_back();
      if (inner.empty() || inner.front().text.empty()) return fail("string", "nothing to assign");
      MString value;
      MStatus st = runStatement(inner, value);
      // A failing inner command leaves the variable's earlier value in place.
      if (!st) return st;
      s.stringVariables[var] = value.str();
    } else {
      s.stringVariables[var] = std::string();
    }
    return MStatus::kSuccess;
  }
  if (cmd == "select") {
    if (hasFlag(w, "-cl")) { s.selection.clear(); return MStatus::kSuccess; }
    bool add = hasFlag(w, "-add");
    // Names are resolved before the selection is touched, so an unknown name leaves it unchanged.
    std::vector<MObject> picked;
    for (std::size_t i = 1; i < w.size(); ++i) {
      if (!w[i].quoted && !w[i].text.empty() && w[i].text[0] == '-') continue;
      MObject o = lookup(expand(w[i]));
      if (o.isNull()) return fail(cmd, "no object matches name: " + w[i].text);
      picked.push_back(o);
    }
    if (!add) s.selection.clear();
    s.selection.insert(s.selection.end(), picked.begin(), picked.end());
    return MStatus::kSuccess;
  }
  if (cmd == "nurbsToPoly" || cmd == "subdToPoly") {
    std::string target;
    for (std::size_t i = 1; i < w.size(); ++i) {
      // Every flag is taken to have one value, which is skipped so that it isn't mistaken for the
      // surface.
      if (!w[i].quoted && !w[i].text.empty() && w[i].text[0] == '-') { ++i; continue; }
      target = w[i].text;
    }
    if (target.empty() && !s.selection.empty()) target = graph().fullPathName(s.selection.back());
    return convertSurface(cmd, cmd == "nurbsToPoly" ? "nurbsSurface" : "subdiv", target, result);
  }
  if (cmd == "shadingNode") {
    std::string type, name = flagValue(w, "-name");
    for (std::size_t i = 1; i < w.size(); ++i) {
      if (w[i].quoted || w[i].text.empty()) continue;
      // The name's value is skipped, or it could be taken for the node type.
      if (w[i].text == "-name" || w[i].text == "-n") { ++i; continue; }
      if (w[i].text[0] != '-') type = w[i].text;
    }
    if (!hasFlag(w, "-asShader") && !hasFlag(w, "-asTexture") && !hasFlag(w, "-asUtility"))
      return fail(cmd, "needs -asShader, -asTexture or -asUtility");
    MStatus st;
    MObject n = graph().createNode(type, name, MObject(), &st);
    if (!st) return fail(cmd, st.errorString().str());
    result = graph().name(n);
    return MStatus::kSuccess;
  }
  if (cmd == "sets") {
    std::string name = flagValue(w, "-name");
    if (name.empty()) name = flagValue(w, "-n");
    MStatus st;
    MObject n = graph().createNode("shadingEngine", name.empty() ? "set" : name, MObject(), &st);
    if (!st) return fail(cmd, st.errorString().str());
    // Without the flag the attribute isn't written at all; any value but "true" stores "no".
    if (hasFlag(w, "-renderable")) graph().setAttr(n, "ro", {"", {flagValue(w, "-renderable") == "true" ? "yes" : "no"}});
    result = graph().name(n);
    return MStatus::kSuccess;
  }
  if (cmd == "defaultNavigation") {
    MObject src = lookup(flagValue(w, "-source"));
    std::string dstWord;
    for (std::size_t i = 1; i + 1 < w.size(); ++i)
      if (w[i].text == "-destination") dstWord = expand(w[i + 1]);
    MObject dst = lookup(dstWord);
    if (src.isNull() || dst.isNull()) return fail(cmd, "unknown source or destination");
    MStatus st = graph().connect(src, "outColor", dst, "surfaceShader");
    return st ? st : fail(cmd, st.errorString().str());
  }
  if (cmd == "setAttr") {
    std::vector<Word> plugWords;
    MAttrValue value;
    value.type = flagValue(w, "-type");
    std::string plug;
    // The first word outside -type is the plug and the rest are values, including those with a
    // leading dash, so negative numbers survive. With "-type float3", the words "ph.c 1 0 0" store
    // three tokens.
    for (std::size_t i = 1; i < w.size(); ++i) {
      if (!w[i].quoted && w[i].text == "-type") { ++i; continue; }
      if (plug.empty()) plug = expand(w[i]);
      else value.tokens.push_back(expand(w[i]));
    }
    // Splitting at the first dot keeps nested paths whole: "m.iog[0].gid" is node "m" and
    // attribute "iog[0].gid".
    std::size_t dot = plug.find('.');
    if (dot == std::string::npos) return fail(cmd, "bad attribute \"" + plug + "\"");
    MObject n = lookup(plug.substr(0, dot));
    if (n.isNull()) return fail(cmd, "no object matches name: " + plug);
    MStatus st = graph().setAttr(n, plug.substr(dot + 1), std::move(value));
    return st ? st : fail(cmd, st.errorString().str());
  }
  if (cmd == "polyOptions") {
    // The mesh is expected as the last word. Options that aren't given leave their attributes
    // unchanged.
    std::string target = w.back().quoted || w.back().text[0] != '-' ? w.back().text : std::string();
    MObject mesh = lookup(target);
    if (graph().typeName(mesh) != "mesh") return fail(cmd, "no mesh named \"" + target + "\"");
    if (hasFlag(w, "-cs")) graph().setAttr(mesh, "dcol", {"", {flagValue(w, "-cs") == "on" ? "yes" : "no"}});
    if (hasFlag(w, "-cm")) graph().setAttr(mesh, "dcc", {"string", {flagValue(w, "-cm")}});
    if (hasFlag(w, "-mb")) graph().setAttr(mesh, "ccm", {"string", {flagValue(w, "-mb")}});
    return MStatus::kSuccess;
  }
  return fail(cmd, "unknown command");
}

}  // namespace

MStatus MGlobal::executeCommand(const MString& command, bool display, bool undoable) {
  MString ignored;
  return executeCommand(command, ignored, display, undoable);
}

MStatus MGlobal::executeCommand(const MString& command, MString& result, bool, bool) {
  // Logged before parsing, so rejected commands appear too. The whole text is parsed before
  // anything runs: a syntax error changes nothing, while a later failing statement leaves the
  // earlier ones done.
  session().commands.push_back(command.str());
  std::vector<mayaascii::Statement> statements;
  MStatus st = mayaascii::parse(command.str(), statements);
  if (!st) return fail("syntax error", st.errorString().str());
  for (const auto& s : statements) {
    st = runStatement(s.words, result);
    if (!st) return st;
  }
  return MStatus::kSuccess;
}

void MGlobal::displayError(const MString& text) { session().errors.push_back(text.str()); }
void MGlobal::displayWarning(const MString& text) { std::fprintf(stderr, "Warning: %s\n", text.asChar()); }
MString MGlobal::mayaVersion() { return "2019"; }

// Swapping hands over the entries and leaves the log empty for the next call.
std::vector<std::string> MGlobal::takeErrors() {
  std::vector<std::string> out;
  out.swap(session().errors);
  return out;
}

std::vector<std::string> MGlobal::takeCommands() {
  std::vector<std::string> out;
  out.swap(session().commands);
  return out;
}

std::vector<MObject> MGlobal::activeSelection() { return session().selection; }

// The selection holds objects of the old graph, so it has to go with it. The error and command
// logs are kept.
MStatus MFileIO::newFile(bool) {
  graph().clear();
  session().selection.clear();
  session().stringVariables.clear();
  session().currentFile.clear();
  return MStatus::kSuccess;
}

namespace {

// The tail must be given in lower case, since only the path's characters are lowered. The cast
// matters because tolower is undefined for negative values.
bool endsWithNoCase(const std::string& s, const char* tail) {
  std::string t(tail);
  if (s.size() < t.size()) return false;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - t.size() + i])) != t[i]) return false;
  return true;
}

MStatus refuseBinary(const std::string& path) {
  return fail("file", "\"" + path + "\" is a binary Maya file (.mb); only Maya ASCII (.ma) files can be read or written");
}

}  // namespace

MStatus MFileIO::open(const MString& path, const char*, bool) {
  const std::string& p = path.str();
  if (endsWithNoCase(p, ".mb")) return refuseBinary(p);
  std::ifstream in(p, std::ios::binary);
  if (!in) return fail("file", "cannot open \"" + p + "\"");
  char magic[4] = {};
  in.read(magic, sizeof magic);
  // A file shorter than four bytes gives a shorter view that matches neither tag. The check
  // catches binary scenes under another extension.
  const std::string_view start(magic, static_cast<std::size_t>(in.gcount()));
  if (start == "FOR4" || start == "FOR8") return refuseBinary(p);
  // A short read sets the fail bit, which must be cleared before seekg can work.
  in.clear();
  in.seekg(0);
  // The scene is dropped only after the file has opened and passed the binary check, so a refused
  // file leaves it alone. The current file name is set again only once the read succeeds.
  newFile(true);
  MStatus st = mayaascii::read(graph(), in);
  if (!st) return fail("file", "\"" + p + "\": " + st.errorString().str());
  session().currentFile = p;
  return MStatus::kSuccess;
}

MStatus MFileIO::saveAs(const MString& path, const char* type, bool) {
  const std::string& p = path.str();
  if (endsWithNoCase(p, ".mb") || (type && std::string(type) == "mayaBinary")) return refuseBinary(p);
  std::size_t slash = p.find_last_of('/');
  // The text is complete before the target is truncated. The writer gets only the file name:
  // "scenes/ball.ma" passes "ball.ma".
  std::string text = mayaascii::write(graph(), slash == std::string::npos ? p : p.substr(slash + 1));
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  // The flush is part of the test, since buffered data may fail to reach the file only then.
  if (!out || !out.write(text.data(), static_cast<std::streamsize>(text.size())) || !out.flush())
    return fail("file", "cannot write \"" + p + "\"");
  session().currentFile = p;
  return MStatus::kSuccess;
}

MString MFileIO::currentFile() { return session().currentFile; }

MStatus MLibrary::initialize(const char* applicationName, bool) {
  if (!applicationName || !*applicationName) return MStatus(MStatus::kInvalidParameter, "no application name");
  session().initialized = true;
  return MStatus::kSuccess;
}

// Clears the scene even when the process goes on; with exitWhenDone set, the call doesn't return.
void MLibrary::cleanup(int exitStatus, bool exitWhenDone) {
  MFileIO::newFile(true);
  session().initialized = false;
  if (exitWhenDone) std::exit(exitStatus);
}

bool MLibrary::isInitialized() { return session().initialized; }

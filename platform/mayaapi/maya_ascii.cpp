/*
 * Turns a dependency graph into Maya ASCII text and back. Reading runs as a loop: StatementReader
 * cuts the text into statements of words, and readStatement applies each one to the graph before
 * the next is fetched. Relative attribute lines depend on the node created last, which is carried
 * from one statement to the next. Writing keeps the order that reading needs: parents before
 * children, attributes right after their node, connections at the end. The escapes that quote
 * produces are the ones the reader undoes.
 */
#include "platform/mayaapi/maya_api.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <istream>
#include <string>

namespace mayaascii {
namespace {

// Limit on the decoded length of one word, quoted or not; it bounds how far a missing closing
// quote can make a string grow.
constexpr std::size_t kMaxWord = 1 << 20;

MStatus lineError(std::size_t line, const std::string& what) {
  return MStatus(MStatus::kFailure, "line " + std::to_string(line) + ": " + what);
}

// A token that reads back as itself without quotes.
bool plainToken(const std::string& t) {
  if (t.empty()) return false;
  // A dash is plain only at the start of a number: "-3" and "-.5" pass, while "-" and "-k" get
  // quotes so that setAttr does not take them for flags.
  if (t[0] == '-' && (t.size() == 1 || !(std::isdigit(static_cast<unsigned char>(t[1])) || t[1] == '.'))) return false;
  for (char c : t)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || std::strchr("_.+-:|[]", c))) return false;
  return true;
}

}  // namespace

// A raw line break inside quotes is an error to the reader, so it has to be written as an escape.
// Characters outside the five cases are copied unchanged.
std::string quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

// Only a view is kept, so the text must outlive the reader.
StatementReader::StatementReader(std::string_view text) : m_view(text) {}

StatementReader::StatementReader(std::istream& in) : m_in(&in) {}

// May move the unread text to the front of the buffer and reset m_pos, so callers must not keep a
// position or pointer into m_view across a call.
bool StatementReader::ensure(std::size_t n) {
  if (m_view.size() - m_pos >= n) return true;
  // Text in memory has no more to give, and neither has a stream that has ended; the unread tail
  // stays available for a smaller request.
  if (m_in == nullptr || !*m_in) return false;
  // The unread tail moves to the front and the next chunk follows it.
  m_buffer.erase(0, m_pos);
  m_pos = 0;
  while (m_buffer.size() < n && *m_in) {
    const std::size_t had = m_buffer.size();
    m_buffer.resize(had + kChunk);
    m_in->read(m_buffer.data() + had, static_cast<std::streamsize>(kChunk));
    // Cut back to what was really read, or the padding from the resize would be taken for text.
    m_buffer.resize(had + static_cast<std::size_t>(m_in->gcount()));
  }
  // Resizing can reallocate the buffer, so the view is set again after each refill.
  m_view = m_buffer;
  return m_buffer.size() >= n;
}

// Line breaks count as blanks, so a statement may span lines and ends at its semicolon. Words left
// at the end of the text without one are still returned as a statement.
MStatus StatementReader::next(Statement& cur) {
  cur = Statement();
  while (ensure(1)) {
    char c = m_view[m_pos];
    if (c == '\n') { ++m_line; ++m_pos; continue; }
    if (c == ' ' || c == '\t' || c == '\r') { ++m_pos; continue; }
    // Updated until the first word is stored, so an error names the line where the statement
    // starts and not that of a comment or stray semicolon before it.
    if (cur.words.empty()) cur.line = m_line;
    if (c == ';') {
      ++m_pos;
      if (!cur.words.empty()) return MStatus::kSuccess;
      continue;
    }
    // Checked only where a word would start: "a//b" stays one word.
    if (c == '/' && ensure(2) && m_view[m_pos + 1] == '/') {
      while (ensure(1) && m_view[m_pos] != '\n') ++m_pos;
      continue;
    }
    Word w;
    if (c == '"') {
      w.quoted = true;
      ++m_pos;
      bool closed = false;
      while (ensure(1)) {
        char d = m_view[m_pos++];
        if (d == '"') { closed = true; break; }
        if (d == '\n') return lineError(m_line, "unterminated string");
        if (d == '\\') {
          if (!ensure(1)) break;
          char e = m_view[m_pos++];
          // An unknown escape yields the character itself, which also covers the escaped quote and
          // backslash.
          d = e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
        }
        if (w.text.size() >= kMaxWord) return lineError(m_line, "string too long");
        w.text += d;
      }
      if (!closed) return lineError(m_line, "unterminated string");
    } else {
      while (ensure(1)) {
        char d = m_view[m_pos];
        // An opening quote ends a bare word too, so ab"cd" gives two words.
        if (d == ' ' || d == '\t' || d == '\r' || d == '\n' || d == ';' || d == '"') break;
        if (w.text.size() >= kMaxWord) return lineError(m_line, "word too long");
        w.text += d;
        ++m_pos;
      }
    }
    cur.words.push_back(std::move(w));
  }
  return MStatus::kSuccess;
}

// On failure out keeps the statements that came before the bad one.
MStatus parse(std::string_view text, std::vector<Statement>& out) {
  out.clear();
  StatementReader reader(text);
  for (;;) {
    Statement st;
    MStatus s = reader.next(st);
    if (!s) return s;
    if (st.words.empty()) return MStatus::kSuccess;
    out.push_back(std::move(st));
  }
}

std::string write(const MDependencyGraph& graph, std::string_view fileName) {
  std::string out = "//Maya ASCII 2019 scene\n//Name: " + std::string(fileName) + "\nrequires maya \"2019\";\n";
  out += "currentUnit -l centimeter -a degree -t film;\n";
  // Parents come first: a node is written only once its parent is.
  std::vector<MObject> pending = graph.nodes(), order;
  std::vector<std::uint32_t> written;
  auto isWritten = [&](MObject o) {
    return o.isNull() || std::find(written.begin(), written.end(), o.id()) != written.end();
  };
  // Repeated passes handle children listed before their parents: with c under b under a, the order
  // c, b, a takes three passes, while a, b, c takes one.
  while (!pending.empty()) {
    std::vector<MObject> later;
    for (MObject n : pending) {
      if (isWritten(graph.parent(n))) {
        order.push_back(n);
        written.push_back(n.id());
      } else {
        later.push_back(n);
      }
    }
    // A pass that places no node would repeat forever, so the loop stops there.
    if (later.size() == pending.size()) break;
    pending.swap(later);
  }
  // A node is named by its name, or by its DAG path where the name is
  // shared.
  auto ref = [&](MObject n) {
    // The short name is used only if looking it up leads back to this same node, since the reader
    // resolves it by the same lookup.
    std::string name = graph.name(n);
    return graph.findNode(name) == n ? name : graph.fullPathName(n);
  };
  for (MObject n : order) {
    out += "createNode " + graph.typeName(n) + " -n " + quote(graph.name(n));
    MObject p = graph.parent(n);
    if (!p.isNull()) out += " -p " + quote(ref(p));
    out += ";\n";
    // The leading dot means "the node just created", so these lines must directly follow their
    // createNode.
    for (const auto& [attr, value] : *graph.attributes(n)) {
      out += "\tsetAttr " + quote("." + attr);
      if (!value.type.empty()) out += " -type " + quote(value.type);
      bool isString = value.type == "string" || value.type == "stringArray";
      for (const std::string& t : value.tokens) out += " " + (isString || !plainToken(t) ? quote(t) : t);
      out += ";\n";
    }
  }
  // Both ends are looked up as soon as the line is read, so connections follow all the nodes.
  for (const MConnection& c : graph.connections())
    out += "connectAttr " + quote(ref(graph.node(c.srcNode)) + "." + c.srcAttr) + " " +
           quote(ref(graph.node(c.dstNode)) + "." + c.dstAttr) + ";\n";
  out += "// End of " + std::string(fileName) + "\n";
  return out;
}

namespace {

// Splits "node.attr" at its first dot.
bool splitPlug(const std::string& plug, std::string& node, std::string& attr) {
  // Attribute paths hold dots of their own: "|a|b.iog[0].gcl" splits into "|a|b" and "iog[0].gcl".
  std::size_t dot = plug.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == plug.size()) return false;
  node = plug.substr(0, dot);
  attr = plug.substr(dot + 1);
  return true;
}

// The statement must have at least one word. last is set by createNode and read by later setAttr
// statements.
MStatus readStatement(MDependencyGraph& graph, const Statement& st, MObject& last) {
  const std::vector<Word>& w = st.words;
  const std::string& cmd = w[0].text;
  auto err = [&](const std::string& what) { return lineError(st.line, cmd + ": " + what); };
  if (cmd == "createNode") {
    if (w.size() < 2 || w[1].quoted) return err("missing node type");
    std::string name, parent;
    for (std::size_t i = 2; i < w.size(); ++i) {
      const std::string& f = w[i].text;
      // A final -n or -p without a value falls through to the error; -s and -ss are accepted and
      // have no effect.
      if ((f == "-n" || f == "-p") && i + 1 < w.size()) {
        (f == "-n" ? name : parent) = w[++i].text;
      } else if (f == "-s" || f == "-ss") {
      } else {
        return err("unexpected word \"" + f + "\"");
      }
    }
    MObject p;
    if (!parent.empty()) {
      p = graph.findNode(parent);
      if (p.isNull()) return err("unknown parent \"" + parent + "\"");
    }
    // An illegal name is refused, not repaired, because later statements refer to the node by the
    // name in the text.
    if (MDependencyGraph::legalName(name) != name) return err("invalid node name \"" + name + "\"");
    MStatus s;
    last = graph.createNode(w[1].text, name, p, &s);
    if (!s) return err(s.errorString().str());
    // The graph may have given a different name from the one asked for; later lines using the
    // written name would then reach another node.
    if (!name.empty() && graph.name(last) != name) return err("duplicate node \"" + name + "\"");
    return s;
  }
  if (cmd == "setAttr") {
    std::size_t i = 1;
    MAttrValue value;
    std::string plug;
    bool havePlug = false;
    for (; i < w.size(); ++i) {
      const std::string& t = w[i].text;
      // Only a bare -type is a flag; a quoted one is a value. The other flags count only before
      // the attribute, so later words that look like them become tokens.
      if (!w[i].quoted && t == "-type" && i + 1 < w.size()) {
        value.type = w[++i].text;
      } else if (!w[i].quoted && (t == "-k" || t == "-l" || t == "-cb" || t == "-s" || t == "-av" || t == "-ch") &&
                 !havePlug) {
        // Skips the flag's value, as in -k off ".tx"; a quoted next word is left alone because it
        // is the attribute. -av takes no value.
        if (t != "-av" && i + 1 < w.size() && !w[i + 1].quoted) ++i;
      } else if (!havePlug) {
        plug = t;
        havePlug = true;
      } else {
        value.tokens.push_back(t);
      }
    }
    if (!havePlug) return err("missing attribute");
    MObject node = last;
    std::string attr;
    if (!plug.empty() && plug[0] == '.') {
      attr = plug.substr(1);
    } else {
      std::string nodeName;
      if (!splitPlug(plug, nodeName, attr)) return err("bad attribute \"" + plug + "\"");
      node = graph.findNode(nodeName);
    }
    if (node.isNull()) return err("no node for \"" + plug + "\"");
    MStatus s = graph.setAttr(node, attr, std::move(value));
    return s ? s : err(s.errorString().str());
  }
  if (cmd == "connectAttr") {
    std::vector<std::string> plugs;
    // Bare words starting with a dash, such as -f, are dropped, leaving the two attributes.
    for (std::size_t i = 1; i < w.size(); ++i)
      if (w[i].quoted || w[i].text.empty() || w[i].text[0] != '-') plugs.push_back(w[i].text);
    if (plugs.size() != 2) return err("needs two attributes");
    std::string sn, sa, dn, da;
    if (!splitPlug(plugs[0], sn, sa) || !splitPlug(plugs[1], dn, da)) return err("bad attribute");
    MObject s = graph.findNode(sn), d = graph.findNode(dn);
    if (s.isNull() || d.isNull()) return err("unknown node");
    MStatus st2 = graph.connect(s, sa, d, da);
    return st2 ? st2 : err(st2.errorString().str());
  }
  // Header and bookkeeping statements carry nothing the scene models.
  static const char* const kIgnored[] = {"requires", "currentUnit", "fileInfo", "select", "relationship",
                                         "lockNode", "addAttr", "file", "dataStructure"};
  for (const char* k : kIgnored)
    if (cmd == k) return MStatus::kSuccess;
  // An unlisted command fails the whole read, so a newly supported statement needs a branch above
  // or an entry in the list.
  return err("unsupported statement");
}

}  // namespace

namespace {

// Each statement is applied as it is read: memory holds the scene and one
// statement, never the whole text.
MStatus readAll(MDependencyGraph& graph, StatementReader& reader) {
  graph.clear();
  MObject last;
  MStatus s;
  for (;;) {
    Statement st;
    s = reader.next(st);
    // The end of the text leaves s successful, which is how the check after the loop tells it from
    // a failure.
    if (!s || st.words.empty()) break;
    s = readStatement(graph, st, last);
    if (!s) break;
  }
  if (!s) graph.clear();
  return s;
}

}  // namespace

MStatus read(MDependencyGraph& graph, std::string_view text) {
  StatementReader reader(text);
  return readAll(graph, reader);
}

MStatus read(MDependencyGraph& graph, std::istream& in) {
  StatementReader reader(in);
  return readAll(graph, reader);
}

}  // namespace mayaascii

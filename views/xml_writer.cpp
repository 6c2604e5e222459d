/*
 * Builds markup as one growing string, with a stack of open element names that supplies the end
 * tags. Open leaves its start tag unfinished so that attributes can still be appended; the next
 * Open, Text, Inline or Close finishes it. Attribute calls therefore belong directly after Open,
 * before any content. Text and string attribute values pass through AppendEscaped, which relies on
 * AllowedCharacter to split them into valid UTF-8 characters.
 */
#include "views/xml_writer.h"

#include "survey/fixed_text.h"

namespace xbt::views {

std::string Fixed(double value, int decimals) {
  std::string text;
  survey::AppendFixed(text, value, decimals);
  return text;
}

std::size_t AllowedCharacter(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // Reads the first byte unconditionally, so `text` must not be empty.
  const unsigned char lead = byte(0);
  if (lead < 0x80) return lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r' ? 1 : 0;
  std::size_t length = 0;
  char32_t code = 0;
  // C0 and C1 could only start overlong two-byte forms, and leads above F4 would exceed U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (byte(i) & 0x3Fu);
  }
  // Indexed by sequence length, this rejects overlong forms: E0 80 80 decodes to 0, below the
  // 0x800 that three bytes require. E2 82 AC gives 0x20AC and passes.
  const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool allowed = code >= smallest[length] && code <= 0x10FFFF &&
                       !(code >= 0xD800 && code <= 0xDFFF) && code != 0xFFFE && code != 0xFFFF;
  return allowed ? length : 0;
}

void AppendEscaped(std::string& out, std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = AllowedCharacter(text);
    switch (length == 0 ? '\0' : text[0]) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      case '\0':
        out += "\xEF\xBF\xBD";
        break;
      default:
        out.append(text.substr(0, length));
    }
    // After a bad byte only that byte is skipped, so a truncated E2 82 before '<' gives two
    // replacement characters and the '<' is still escaped.
    text.remove_prefix(length == 0 ? 1 : length);
  }
}

namespace {

bool IsVoidElement(std::string_view name) {
  for (const std::string_view element : {"meta", "br", "hr", "img", "link", "input", "col"})
    if (name == element) return true;
  return false;
}

}  // namespace

XmlWriter::XmlWriter(Markup kind) : kind_(kind) {
  if (kind == Markup::kXmlDocument) out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
}

XmlWriter& XmlWriter::Open(std::string_view name) {
  // The line break is added only when the parent has no content yet; after text, a child follows
  // directly, adding no whitespace.
  if (inStartTag_) {
    EndStartTag();
    out_ += '\n';
  }
  out_ += '<';
  out_ += name;
  open_.emplace_back(name);
  inStartTag_ = true;
  return *this;
}

XmlWriter& XmlWriter::Attribute(std::string_view name, std::string_view value) {
  out_ += ' ';
  out_ += name;
  out_ += "=\"";
  AppendEscaped(out_, value);
  out_ += '"';
  return *this;
}

XmlWriter& XmlWriter::Attribute(std::string_view name, double value) {
  out_ += ' ';
  out_ += name;
  out_ += "=\"";
  survey::AppendFixed(out_, value, 2);
  out_ += '"';
  return *this;
}

XmlWriter& XmlWriter::RawAttribute(std::string_view name, std::string_view value) {
  out_ += ' ';
  out_ += name;
  out_ += "=\"";
  out_ += value;
  out_ += '"';
  return *this;
}

XmlWriter& XmlWriter::Text(std::string_view text) {
  EndStartTag();
  AppendEscaped(out_, text);
  return *this;
}

XmlWriter& XmlWriter::Inline(std::string_view markup) {
  EndStartTag();
  out_ += markup;
  return *this;
}

XmlWriter& XmlWriter::Close() {
  // Clearing the flag here sends a non-void empty element on to the end-tag branch below, giving
  // `<td></td>`.
  if (inStartTag_ && kind_ == Markup::kHtml) {
    out_ += '>';
    inStartTag_ = false;
    if (IsVoidElement(open_.back())) {
      out_ += '\n';
      open_.pop_back();
      return *this;
    }
  }
  if (inStartTag_) {
    out_ += "/>";
    inStartTag_ = false;
  } else {
    out_ += "</";
    out_ += open_.back();
    out_ += '>';
  }
  out_ += '\n';
  open_.pop_back();
  return *this;
}

std::string XmlWriter::Finish() {
  while (!open_.empty()) Close();
  // Moves the buffer out, so this is the writer's last call.
  return std::move(out_);
}

void XmlWriter::EndStartTag() {
  if (!inStartTag_) return;
  out_ += '>';
  inStartTag_ = false;
}

}  // namespace xbt::views

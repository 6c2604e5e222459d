// Writing SVG and HTML text: a small XML writer that escapes every text and
// attribute value, and numbers written with a fixed count of decimals.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace xbt::views {

// `value` with `decimals` decimals, as printf's "%.*f" writes it.
std::string Fixed(double value, int decimals);

// The length of the UTF-8 sequence at the start of `text` when it is a
// character XML allows, else 0.
std::size_t AllowedCharacter(std::string_view text);

// Appends `text` to `out` escaped for XML text and attribute values. A byte
// that is not part of a character XML allows (control bytes, broken UTF-8)
// becomes U+FFFD.
void AppendEscaped(std::string& out, std::string_view text);

// What a writer writes: an XML document (an SVG file, with its
// declaration), an SVG picture to be inlined in a page (no declaration), or
// an HTML page, where an element without content is closed by its end tag
// (`<td></td>`, since HTML reads `<td/>` as an open one) and the void
// elements (meta, br, img, ...) have none.
enum class Markup { kXmlDocument, kSvgFragment, kHtml };

// Elements opened and closed in order; numbers in attributes with two
// decimals.
class XmlWriter {
 public:
  explicit XmlWriter(Markup kind = Markup::kXmlDocument);

  XmlWriter& Open(std::string_view name);
  XmlWriter& Attribute(std::string_view name, std::string_view value);
  XmlWriter& Attribute(std::string_view name, double value);
  // An attribute whose value the caller has built of characters that need
  // no escaping (coordinates, path data).
  XmlWriter& RawAttribute(std::string_view name, std::string_view value);
  XmlWriter& Text(std::string_view text);
  // Text that is already markup (an SVG picture inside an HTML page).
  XmlWriter& Inline(std::string_view markup);
  XmlWriter& Close();
  // Closes every open element and hands the text over.
  std::string Finish();

 private:
  void EndStartTag();

  std::string out_;
  std::vector<std::string> open_;
  bool inStartTag_ = false;
  Markup kind_;
};

}  // namespace xbt::views

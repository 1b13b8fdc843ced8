#include "screen/status_line.h"

#include <algorithm>
#include <cctype>

namespace dolv {
namespace {

// The columns of the title that stay while the fields after it go.
constexpr int kTitleKept = 12;

struct Piece {
  enum class Kind { Literal, Text, Number } kind;
  std::string text;  // a literal's characters
  int width = 0;     // a field's width; a literal's is its text's
  int value = -1;    // a field's value, an index into the values; -1: none left
};

int digitsOf(const FormatValue& value) {
  if (const auto* number = std::get_if<std::int64_t>(&value)) return static_cast<int>(std::to_string(*number).size());
  return static_cast<int>(std::get<std::string_view>(value).size());
}

std::vector<Piece> parse(std::string_view printTemplate, std::size_t valueCount) {
  std::vector<Piece> pieces;
  int next = 0;
  auto field = [&](Piece::Kind kind, int width) {
    const int value = static_cast<std::size_t>(next) < valueCount ? next : -1;
    ++next;
    pieces.push_back({kind, {}, width, value});
  };
  for (std::size_t i = 0; i < printTemplate.size();) {
    const char t = printTemplate[i];
    const std::size_t close = t == '\\' ? printTemplate.find('\\', i + 1) : std::string_view::npos;
    if (close != std::string_view::npos) {
      field(Piece::Kind::Text, static_cast<int>(close - i + 1));
      i = close + 1;
    } else if (t == '#') {
      const std::size_t end = printTemplate.find_first_not_of('#', i);
      const std::size_t stop = end == std::string_view::npos ? printTemplate.size() : end;
      field(Piece::Kind::Number, static_cast<int>(stop - i));
      i = stop;
    } else {
      if (pieces.empty() || pieces.back().kind != Piece::Kind::Literal) pieces.push_back({Piece::Kind::Literal, {}, 0, -1});
      pieces.back().text += t;
      ++pieces.back().width;
      ++i;
    }
  }
  return pieces;
}

int totalWidth(const std::vector<Piece>& pieces) {
  int total = 0;
  for (const Piece& p : pieces) total += p.width;
  return total;
}

// A literal's words cut to their first letters ("Line " to "L", " Col " to
// " C"), or with `drop` left out altogether; blanks and other signs stay.
std::string abbreviated(const std::string& text, bool drop) {
  std::string out;
  bool inWord = false;
  for (char c : text) {
    const bool letter = std::isalpha(static_cast<unsigned char>(c)) != 0;
    if (letter && (inWord || drop)) continue;
    inWord = letter;
    out += c;
  }
  if (drop) {
    // Blanks that only surrounded the dropped word: one is enough.
    std::string squeezed;
    for (char c : out)
      if (c != ' ' || squeezed.empty() || squeezed.back() != ' ') squeezed += c;
    out = squeezed;
  }
  return out;
}

}  // namespace

bool statusFits(std::string_view printTemplate, std::span<const FormatValue> values, int width) {
  if (printTemplate.size() > static_cast<std::size_t>(std::max(width, 0))) return false;
  std::size_t next = 0;
  for (std::size_t i = 0; i < printTemplate.size();) {
    const char t = printTemplate[i];
    if (t == '\\') {
      const std::size_t close = printTemplate.find('\\', i + 1);
      if (close != std::string_view::npos) {
        ++next;
        i = close + 1;
        continue;
      }
    } else if (t == '#') {
      const std::size_t end = std::min(printTemplate.find_first_not_of('#', i), printTemplate.size());
      if (next < values.size() && digitsOf(values[next]) > static_cast<int>(end - i)) return false;
      ++next;
      i = end;
      continue;
    }
    ++i;
  }
  return true;
}

FittedStatus fitStatusTemplate(std::string_view printTemplate, std::span<const FormatValue> values, int width) {
  std::vector<Piece> pieces = parse(printTemplate, values.size());
  bool changed = false;
  for (Piece& p : pieces) {
    if (p.kind == Piece::Kind::Number && p.value >= 0 && digitsOf(values[p.value]) > p.width) {
      p.width = digitsOf(values[p.value]);
      changed = true;
    }
  }
  int excess = totalWidth(pieces) - std::max(width, 0);
  const auto firstNumber = std::find_if(pieces.begin(), pieces.end(),
                                        [](const Piece& p) { return p.kind == Piece::Kind::Number; });
  // Everything before the literal that labels the first number is the head.
  std::ptrdiff_t head = firstNumber - pieces.begin();
  if (head > 0 && pieces[head - 1].kind == Piece::Kind::Literal) --head;

  auto take = [&](Piece& p, int least) {
    const int cut = std::min(excess, p.width - least);
    if (cut <= 0) return;
    p.width -= cut;
    if (p.kind == Piece::Kind::Literal) p.text.resize(static_cast<std::size_t>(p.width));
    excess -= cut;
    changed = true;
  };
  // The head gives way: the title narrows to a few columns, the fields after
  // it (the date, which cut would read as other numbers) go whole, then the
  // title goes, and the frame with it.
  std::ptrdiff_t title = -1;
  for (std::ptrdiff_t i = 0; i < head && title < 0; ++i)
    if (pieces[i].kind == Piece::Kind::Text) title = i;
  auto drop = [&](Piece& p) {
    excess -= p.width;
    p.width = 0;
    changed = true;
  };
  const int titleWidth = title >= 0 ? pieces[title].width : 0;
  if (title >= 0 && excess > 0) take(pieces[title], std::min(titleWidth, kTitleKept));
  for (std::ptrdiff_t i = head - 1; i > title && excess > 0; --i) {
    if (pieces[i].kind != Piece::Kind::Text) continue;
    drop(pieces[i]);
    // The blanks that kept it apart go with it.
    Piece& before = pieces[i - 1];
    if (before.kind == Piece::Kind::Literal && before.text.find_first_not_of(' ') == std::string::npos) drop(before);
  }
  if (title >= 0 && excess < 0) {
    // What a field that went leaves over is the title's again.
    const int back = std::min(-excess, titleWidth - pieces[title].width);
    pieces[title].width += back;
    excess += back;
  }
  if (title >= 0 && excess > 0) take(pieces[title], 2);
  if (title >= 0 && excess > 0) drop(pieces[title]);  // a field is two columns at least: it goes whole
  for (std::ptrdiff_t i = 0; i < head && excess > 0; ++i) take(pieces[i], 0);
  // Then the frame after the numbers, the numbers' padding, and the words.
  if (excess > 0 && !pieces.empty() && pieces.back().kind == Piece::Kind::Literal) take(pieces.back(), 0);
  for (Piece& p : pieces) {
    if (excess > 0 && p.kind == Piece::Kind::Number && p.value >= 0) take(p, digitsOf(values[p.value]));
  }
  // The words go all together, so that the labels stay alike.
  for (bool drop : {false, true}) {
    if (excess <= 0) break;
    for (std::size_t i = static_cast<std::size_t>(head); i < pieces.size(); ++i) {
      Piece& p = pieces[i];
      if (p.kind != Piece::Kind::Literal || p.width == 0) continue;
      std::string shorter = abbreviated(p.text, drop);
      if (i == static_cast<std::size_t>(head)) shorter.erase(0, std::min(shorter.size(), shorter.find_first_not_of(' ')));
      excess -= p.width - static_cast<int>(shorter.size());
      p.text = shorter;
      p.width = static_cast<int>(shorter.size());
      changed = true;
    }
  }

  FittedStatus fitted;
  if (!changed) {
    fitted.printTemplate = printTemplate;
    fitted.values.assign(values.begin(), values.end());
    return fitted;
  }
  for (const Piece& p : pieces) {
    if (p.width == 0) continue;
    switch (p.kind) {
      case Piece::Kind::Literal:
        fitted.printTemplate += p.text;
        break;
      case Piece::Kind::Text:
        fitted.printTemplate += "\\" + std::string(static_cast<std::size_t>(p.width - 2), ' ') + "\\";
        break;
      case Piece::Kind::Number:
        fitted.printTemplate += std::string(static_cast<std::size_t>(p.width), '#');
        break;
    }
    if (p.kind != Piece::Kind::Literal && p.value >= 0) fitted.values.push_back(values[p.value]);
  }
  return fitted;
}

}  // namespace dolv

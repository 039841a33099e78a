// Name objects read as text a search can match (ISO 32000-1, 7.3.5): the
// bytes after the solidus with their #xx escapes decoded, and the words run
// together in them set apart, so that "/GSDurand" and "/Du#72and-Signature"
// read "GS Durand" and "Durand-Signature". The export verification searches
// these readings; the cleanup of saved files renames the font names they
// find naming a removed value.
//
// A NameScanner is used by one thread at a time; the free functions are
// pure, any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vq::pdf {

// The bytes of a name, the solidus left out, with each # followed by two
// hex digits replaced by the byte they give.
[[nodiscard]] std::string decoded_name(std::string_view after_solidus);

// The decoded name with a space wherever a lower-case letter meets an
// upper-case one, an upper-case letter starts a word after others
// ("GSDurand"), or letters meet digits. Empty when that reading adds
// nothing to the name as the file shows it: no escape, no word boundary, or
// no word of three letters or more.
[[nodiscard]] std::string name_words(std::string_view after_solidus);

// Finds the names in PDF data handed to it in parts of any size and gives
// `take` the name_words of each that has any. Strings and comments are not
// told apart: a solidus inside a string starts a name here too, which at
// worst reads a few words more.
class NameScanner {
 public:
  using Take = std::function<void(std::string_view words)>;
  explicit NameScanner(Take take) : take_(std::move(take)) {}
  void feed(std::string_view part);
  // A name left open at the end is read as it stands.
  void finish();

 private:
  void end_name();

  Take take_;
  bool in_name_ = false;
  std::string name_;
};

}  // namespace vq::pdf

// What a result code of the encoder, the decoder or the installer writer
// means to the person who ran it: one sentence naming the paths involved and
// ending with what to do next. The command-line tool prints these sentences
// after "error:", and the desktop builder shows the same ones in its message
// boxes. A library's own sentence (its error-detail progress message) names
// the file and the cause more exactly, so hosts show that one when it came
// and these otherwise.
//
// Sentences are UTF-8. System paths come out in this OS's spelling
// (ShownPath); names given as text are quoted as given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bw::builder {

// The names a build or analysis result may mention.
struct BuildSentenceNames {
  std::u16string_view old_folder;  // system paths of the two folders
  std::u16string_view new_folder;
  std::string_view package;        // as the host names it: a path, or "the preview"
};

// A sentence for an encoder result (a code the encoder returned with no
// sentence of its own). For a missing folder it looks which of the two is
// not a folder, so it names that one.
std::string BuildResultSentence(uint32_t code, const BuildSentenceNames& names);

// A sentence for a decoder result, naming the package (already displayable,
// quoted by the function).
std::string DecodeResultSentence(uint32_t code, std::string_view package);

// A sentence for a result of WriteInstaller, naming the installer and the
// package it carries (already displayable).
std::string InstallerResultSentence(uint32_t code, std::string_view installer, std::string_view package);

}  // namespace bw::builder

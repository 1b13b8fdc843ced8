// The two headless requests a self-displaying document answers without a
// full screen: PROGRAM --info (what the document is, one line each) and
// PROGRAM --verify (whether its text is still the one dolv-attach attached,
// by the SHA-256 it recorded). Only these hash the text; a normal start
// does not.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ops/viewer.h"

namespace dolv {

enum class DocumentRequest { Info, Verify };

// The request the arguments make: exactly one argument, --info or --verify.
std::optional<DocumentRequest> documentRequest(const std::vector<std::string>& arguments);

// Answers it on standard output; the exit status: --info 0 (1 for a program
// it cannot read); --verify 0 "intact", 1 the text changed after it was
// attached (or cannot be read), 2 no hash recorded.
int answerDocumentRequest(Viewer& viewer, DocumentRequest request);

}  // namespace dolv

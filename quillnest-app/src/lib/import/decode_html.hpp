// The text of a dropped HTML file, whatever its encoding.
#pragma once

#include <string>

namespace quillnest::import {

// The first rule that applies: a byte-order mark; the bytes themselves when
// they are UTF-8; a charset label within the first 2048 bytes that names
// an encoding; GBK when it decodes cleanly; lossy UTF-8. Never fails.
// UTF-8 bytes come back as they are, without a copy of a page that may be
// megabytes.
std::string decode_html_bytes(std::string bytes);

}  // namespace quillnest::import

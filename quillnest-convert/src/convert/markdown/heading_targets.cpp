#include "convert/markdown/heading_targets.hpp"

namespace quillnest::convert {

void HeadingTargets::settle(const std::string& anchor) {
  for (const std::string& id : pending_) anchors_.by_id.try_emplace(id, anchor);
  pending_.clear();
}

void HeadingTargets::id(std::string_view id) {
  if (!id.empty() && !anchors_.by_id.contains(id)) pending_.emplace_back(id);
}

void HeadingTargets::text() { settle(last_); }

std::string HeadingNames::unique(std::string anchor) {
  if (taken_.insert(anchor).second) return anchor;
  int& n = next_.try_emplace(anchor, 1).first->second;
  std::string candidate;
  do candidate = anchor + "-" + std::to_string(n++);
  while (taken_.contains(candidate));
  taken_.insert(candidate);
  return candidate;
}

void HeadingTargets::heading(std::string anchor) {
  anchor = names_->unique(std::move(anchor));
  settle(anchor);
  if (anchors_.first.empty()) anchors_.first = anchor;
  last_ = std::move(anchor);
}

void HeadingTargets::in_heading(std::string_view id) {
  if (!id.empty()) anchors_.by_id.try_emplace(std::string(id), last_);
}

PageAnchors& HeadingTargets::finish() {
  settle(last_);
  return anchors_;
}

}  // namespace quillnest::convert

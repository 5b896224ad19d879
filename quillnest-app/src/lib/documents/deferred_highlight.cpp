#include "documents/deferred_highlight.hpp"

#include <algorithm>
#include <exception>
#include <mutex>
#include <vector>

#include "documents/block_list.hpp"
#include "documents/document_commands.hpp"
#include "documents/document_store.hpp"
#include "documents/heap_return.hpp"
#include "json/json.hpp"
#include "log/log.hpp"

namespace quillnest::documents {

namespace {

// Code highlighted between two events: the first stretch reaches the page
// soon, and the store is held for a few milliseconds at a time.
constexpr std::size_t kStretchBytes = 64 << 10;

// Puts the stretch's final HTML into the cache and sends the blocks the note
// still has. False once the document is no longer open.
bool deliver(App& app, const std::weak_ptr<OpenDocument>& weak, std::span<const DeferredBlock> code,
             std::vector<std::string>& html) {
  std::shared_ptr<OpenDocuments> store = app.state.open_documents;
  std::lock_guard guard(store->lock);
  const std::shared_ptr<OpenDocument> document = weak.lock();
  if (!document || !document->path || find_open_document(*store, *document->path) != document) return false;
  std::vector<std::uint64_t> ids;
  for (std::size_t i = 0; i < code.size(); ++i) {
    // The cache holds the ids of current blocks only: one that is gone was
    // replaced by an edit, which sent its own HTML.
    const auto cached = document->html_cache.find(code[i].first);
    if (cached == document->html_cache.end()) continue;
    cached->second = std::move(html[i]);
    ids.push_back(code[i].first);
  }
  if (ids.empty()) return true;
  const std::span<const md::Block> listed = listed_blocks(document->doc);
  const BlockFilter filter = BlockFilter::only(ids);
  std::size_t from = listed.size();
  std::size_t to = 0;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    if (!filter.fills(listed[i].id)) continue;
    from = std::min(from, i);
    to = i + 1;
  }
  if (from >= to) return true;
  std::string event = "{\"path\":";
  json::write_string(event, *document->path);
  event += ",\"full\":false,\"from\":" + std::to_string(from) + ",\"to\":" + std::to_string(to) + ",\"blocks\":";
  write_block_entries(event, listed.subspan(from, to - from), filter, document->html_cache,
                      [](std::string_view html) { return std::string(html); });
  event += ",\"shift\":0,\"lineShift\":0}";
  // Held, like an edit's event, so that the page gets the events in the
  // order the list changed.
  app.host.emit(kBlocksUpdatedEvent, std::move(event));
  return true;
}

// Until all the code is highlighted or the document is closed.
void highlight_in_stretches(App& app, const runtime::Spread& spread, const std::weak_ptr<OpenDocument>& weak,
                            const DeferredCode& code, const md::BlockHtmlTransform& highlight) {
  try {
    for (std::size_t begin = 0, end; begin < code.size(); begin = end) {
      std::size_t bytes = 0;
      for (end = begin; end < code.size() && (end == begin || bytes < kStretchBytes); ++end)
        bytes += code[end].second.size();
      if (weak.expired()) return;
      const std::span<const DeferredBlock> stretch = std::span(code).subspan(begin, end - begin);
      std::vector<std::string> html = highlight_side_by_side(stretch, highlight, spread);
      if (!deliver(app, weak, stretch, html)) return;
    }
  } catch (const std::exception& e) {
    // The blocks keep their plain code; the note is whole.
    log::warn(log::kAppTarget, std::string("代码高亮未完成: ") + e.what());
  }
}

}  // namespace

void highlight_later(App& app, const std::shared_ptr<OpenDocument>& document, DeferredCode code,
                     md::BlockHtmlTransform highlight) {
  if (code.empty()) return;
  app.runtime.background.submit(
      [&app, spread = app.runtime.background_spread, weak = std::weak_ptr<OpenDocument>(document), code = std::move(code),
       highlight = std::move(highlight)]() mutable {
        highlight_in_stretches(app, spread, weak, code, highlight);
        // Its copy of the note's code goes, and the heap it took with it.
        DeferredCode().swap(code);
        return_freed_heap();
      });
}

}  // namespace quillnest::documents

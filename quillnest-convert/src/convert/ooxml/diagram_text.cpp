#include "convert/ooxml/diagram_text.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "convert/markdown/rich_text.hpp"
#include "convert/xml/xml_stream.hpp"

namespace quillnest::convert {

namespace {

using Node = XmlStream::Node;

struct Point {
  RichText text;
  bool document = false;  // the root the diagram's first points hang from
  bool has_parent = false;
  std::vector<std::pair<long, size_t>> children;  // order, point
};

// The text body of a point: its paragraphs, one line each.
RichText point_text(XmlStream& x) {
  RichText out;
  bool paragraph = false;
  int depth = x.enter();
  while (x.next_within(depth)) {
    if (x.node() != Node::Start || x.ns() != Ns::Drawing) continue;
    if (x.name() == "p") {
      if (paragraph && !out.empty()) out.add_break();
      paragraph = true;
    } else if (x.name() == "t") {
      out.add_text(x.element_text());
    } else if (x.name() == "br") {
      out.add_break();
    }
  }
  return out;
}

class Diagram {
 public:
  Diagram(XmlStream& x, Budget& budget) : budget_(budget) {
    std::vector<Link> links;
    while (x.next()) {
      if (x.node() != Node::Start || x.ns() != Ns::Diagram) continue;
      if (x.name() == "pt") {
        budget_.add_items(1);
        std::string type = x.attribute("type");
        if (type.empty()) type = "node";
        if (type != "node" && type != "asst" && type != "doc") {
          x.skip();
          continue;
        }
        index_[x.attribute("modelId")] = points_.size();
        Point& p = points_.emplace_back();
        p.document = type == "doc";
        int depth = x.enter();
        while (x.next_within(depth))
          if (x.node() == Node::Start && x.is(Ns::Diagram, "t")) p.text = point_text(x);
      } else if (x.name() == "cxn") {
        std::string type = x.attribute("type");
        if (type.empty() || type == "parOf")
          links.push_back({x.attribute("srcId"), x.attribute("destId"), std::atol(x.attribute("srcOrd").c_str())});
      }
    }
    for (const Link& l : links) {
      auto parent = index_.find(l.parent), child = index_.find(l.child);
      if (parent == index_.end() || child == index_.end() || parent->second == child->second) continue;
      points_[parent->second].children.emplace_back(l.order, child->second);
      points_[child->second].has_parent = true;
    }
    for (Point& p : points_) std::stable_sort(p.children.begin(), p.children.end(),
                                              [](const auto& a, const auto& b) { return a.first < b.first; });
  }

  void write(BlockWriter& out) {
    std::vector<bool> seen(points_.size());
    for (size_t i = 0; i < points_.size(); ++i)
      if (!points_[i].has_parent) visit(i, 0, 0, seen, out);
  }

 private:
  struct Link {
    std::string parent, child;
    long order;
  };

  // A point met twice (a broken diagram's loop) is written once.
  void visit(size_t i, int level, std::uint64_t depth, std::vector<bool>& seen, BlockWriter& out) {
    if (seen[i]) return;
    seen[i] = true;
    budget_.check_depth(depth);
    const Point& p = points_[i];
    bool shown = !p.document && !p.text.empty();
    if (shown) out.list_item(level, false, 1, p.text);
    for (const auto& [order, child] : p.children) visit(child, shown ? level + 1 : level, depth + 1, seen, out);
  }

  Budget& budget_;
  std::vector<Point> points_;
  std::unordered_map<std::string, size_t> index_;
};

}  // namespace

void write_diagram_text(Package& package, std::string_view data_part, BlockWriter& out) {
  if (!package.zip().contains(data_part)) return;
  ZipEntryStream entry = package.zip().open(data_part);
  XmlStream x(entry, package.budget());
  BlockWriter list;
  Diagram(x, package.budget()).write(list);
  out.append(std::move(list));
}

}  // namespace quillnest::convert

// A scripted walk through pages in a real web view: load a page, wait,
// press keys, check what a script reads from the page, save snapshots.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace export_view {

struct Step {
  enum Kind { Load, Check, Key, Wait, Snapshot, Print } kind;
  std::string what;    // Check: what is checked
  std::string text;    // Load: URL; Check: script; Snapshot: PNG path; Print: PDF path
  std::string expect;  // Check: the script's expected result; Print: the PDF's page count
  guint keyval = 0;
  GdkModifierType modifiers = GdkModifierType(0);
  unsigned wait_ms = 0;
};

Step load(std::string url);
// `script` is evaluated in the page; its result as text must equal `expect`,
// at once or within a few seconds while the page settles.
Step check(std::string what, std::string script, std::string expect);
Step key(guint keyval, GdkModifierType modifiers = GdkModifierType(0));
Step wait(unsigned ms);
Step snapshot(std::string png_path);
// Prints the page to a PDF file; `expect` is its page count. (The page
// size comes from the print settings: this port does not take it from CSS.)
Step print_to_pdf(std::string pdf_path, std::string expect);

// Runs the steps in order in `view` (inside `window`) and then leaves the
// main loop. Answers the number of failed checks.
int run_steps(GtkWindow* window, WebKitWebView* view, std::vector<Step> steps);

}  // namespace export_view

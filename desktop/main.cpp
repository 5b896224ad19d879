#include "run.hpp"

int main() { quillnest::desktop::run(); }

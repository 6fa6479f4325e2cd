// Prints one line per clip name: the name, a tab, and the words its recording must say (nothing for the
// chimes). The recordings are made from this list, so what is heard is exactly what the ticker shows.
#include "core/AnnouncementBuilder.h"

#include <iostream>

int main()
{
    for (const auto& name : ferrovel::AnnouncementBuilder::allClipNames())
        std::cout << name << '\t' << ferrovel::AnnouncementBuilder::clipText(name).value_or("") << '\n';
    return std::cout.good() ? 0 : 1;
}

#pragma once
#include <vector>

// The LZSS packer written plainly, one binary tree per first byte, one step
// after the other: the model the packer's output is checked against.
std::vector<unsigned char> LzssReferencePack(const std::vector<unsigned char> &data);

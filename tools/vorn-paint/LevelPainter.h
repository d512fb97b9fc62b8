#pragma once
// The pictures of the playable level: a quill lying on its side (48 x 24), the
// key with a paper tag as the objects box shows it (48 x 24), the inside of
// the desk's drawer (240 x 120, opaque), a chest closed and open (96 x 72,
// transparent around it), the gilded frame laid over the scene (512 x 332:
// a border 24 wide with rounded outer corners, clear inside and outside the
// corners) and the strip of six cells under the scene (384 x 64, half
// transparent between the cells' rims); for the second level, the vault's
// stone wall with its arches (480 x 300, opaque) and a gold coin (24 x 24,
// transparent around it).
#include "platform/graphics/Image.h"

namespace vorn::paint {

constexpr int kQuillWidth = 48, kQuillHeight = 24;
constexpr int kDrawerWidth = 240, kDrawerHeight = 120;
constexpr int kChestWidth = 96, kChestHeight = 72;
constexpr int kLevelFrameWidth = 512, kLevelFrameHeight = 332, kLevelFrameBorder = 24;
constexpr int kBoxCells = 6, kBoxCellSize = 64;
constexpr int kVaultWidth = 480, kVaultHeight = 300;
constexpr int kCoinSize = 24;

platform::gfx::Image PaintQuill();
platform::gfx::Image PaintTaggedKey();
platform::gfx::Image PaintDrawer();
platform::gfx::Image PaintChest(bool open);
platform::gfx::Image PaintLevelFrame();
platform::gfx::Image PaintObjectsBox();
platform::gfx::Image PaintVault();
platform::gfx::Image PaintCoin();

}  // namespace vorn::paint

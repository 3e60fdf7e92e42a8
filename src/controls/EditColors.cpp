/*
 * Chooses text and background colours from a control id and flags, using fixed id tables and no
 * stored state. computeEditColors asks rowBackground for a stripe first and turns to the full set
 * of flags only when there is none. computeAddressFieldColors has its own tables, so one id can
 * have a stripe in one function and none in the other.
 */
#include "controls/EditColors.h"

#include "widgets/SystemColors.h"

#include <algorithm>
#include <array>

using namespace controls;

namespace {
// Row fields of the pages: four consecutive ids from each start.
constexpr std::array<int, 8> kLightBlocks = {1003, 1030, 1056, 1082, 1108, 1134, 1160, 1186};
constexpr std::array<int, 8> kDarkBlocks = {1017, 1043, 1069, 1095, 1121, 1147, 1173, 1199};

bool inBlocks(int id, const std::array<int, 8>& starts) {
    return std::any_of(starts.begin(), starts.end(), [id](int s) { return id >= s && id <= s + 3; });
}
}  // namespace

std::optional<ColorRef> rowBackground(int id) {
    static constexpr std::array<int, 8> kLightSingles = {1319, 1322, 1324, 1330, 1332, 1334, 1336, 1338};
    static constexpr std::array<int, 8> kDarkSingles = {1321, 1323, 1325, 1331, 1333, 1335, 1337, 1339};
    // Odd and even swap meaning between the ranges: 1253 is light and 1254 dark, but 1424 is light
    // and 1425 dark. An id such as 1301 is in no table and gets no stripe.
    if (inBlocks(id, kLightBlocks) || (id >= 1253 && id <= 1299 && id % 2 == 1) ||
        std::find(kLightSingles.begin(), kLightSingles.end(), id) != kLightSingles.end() ||
        (id >= 1424 && id <= 1454 && id % 2 == 0)) {
        return kRowLight;
    }
    if (inBlocks(id, kDarkBlocks) || (id >= 1254 && id <= 1300 && id % 2 == 0) ||
        std::find(kDarkSingles.begin(), kDarkSingles.end(), id) != kDarkSingles.end() ||
        (id >= 1425 && id <= 1455 && id % 2 == 1)) {
        return kRowDark;
    }
    return std::nullopt;
}

EditColors computeEditColors(const EditColorInputs& in) {
    if (const auto row = rowBackground(in.ctrlId)) {
        // A row field heeds only invalidShown and navyText; the other colour flags, greyBackground
        // and enabled have no effect on it.
        const ColorRef text = in.invalidShown ? kRed : in.navyText ? kNavy : kBlack;
        return {text, *row};
    }
    ColorRef text = kBlack;
    if (in.invalidShown || in.redText) {
        text = kRed;
    } else if (in.greenText) {
        text = kGreen;
    } else if (in.blackText) {
        text = kBlack;
    } else if (in.navyText) {
        text = kNavy;
    }
    const ColorRef background =
        (in.greyBackground || !in.enabled) ? GetSysColor(kColorBtnFace) : kWhite;
    return {text, background};
}

EditColors computeAddressFieldColors(int id, bool invalidShown, bool addressUnusable) {
    static constexpr std::array<int, 8> kLightIds = {1003, 1030, 1056, 1082, 1108, 1134, 1160, 1186};
    static constexpr std::array<int, 8> kDarkIds = {1017, 1043, 1069, 1095, 1121, 1147, 1173, 1199};
    const ColorRef text = invalidShown && addressUnusable ? kRed : kBlack;
    // Only the first id of each row block counts here: 1003 gets the light stripe, while 1004,
    // light in rowBackground, falls through to the window colour.
    if (std::find(kLightIds.begin(), kLightIds.end(), id) != kLightIds.end() ||
        (id >= 1237 && id <= 1251 && id % 2 == 1)) {
        return {text, kRowLight};
    }
    if (std::find(kDarkIds.begin(), kDarkIds.end(), id) != kDarkIds.end() ||
        (id >= 1238 && id <= 1252 && id % 2 == 0)) {
        return {text, kRowDark};
    }
    return {text, GetSysColor(kColorWindow)};
}

// The text and background colours of a range-checked edit field, from its flags. Pure; any thread.
#pragma once
#include "widgets/ColorRef.h"

#include <optional>

struct EditColorInputs {
    int ctrlId = 0;
    bool invalidShown = false;
    bool navyText = false;
    bool redText = false;
    bool greenText = false;
    bool blackText = false;
    bool greyBackground = false;
    bool enabled = true;
};

struct EditColors {
    controls::ColorRef text;
    controls::ColorRef background;
};

// The stripe of a connection-row field by its control id (light for rows 1, 3, ..., 15, dark for
// rows 2, 4, ..., 16); nothing for a field outside the row tables.
std::optional<controls::ColorRef> rowBackground(int ctrlId);

EditColors computeEditColors(const EditColorInputs& in);

// The colours of an address field by its control id: the stripe of its row (receiver page and
// sender parameters page), else the window colour; red text while the row check marks the address
// both invalid and unusable, else black.
EditColors computeAddressFieldColors(int ctrlId, bool invalidShown, bool addressUnusable);

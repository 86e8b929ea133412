// The table that binds each control of the preferences dialog to its setting.
#include "frame/core/PreferenceControls.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using preferences::Controls;
using preferences::FindControl;

TEST(PreferenceControls, TheNamingRuleDropsTheSectionPrefixAndTurnsHyphensIntoUnderscores)
{
    // The bool picks the prefix, chk_ for true and txt_ for false, and the rest of each expected
    // name comes from the key.
    EXPECT_EQ(preferences::RuleName(settings::StorescuProposeRle, true), "chk_storescu_propose_rle");
    EXPECT_EQ(preferences::RuleName(settings::LocalDbMaxDim, false), "txt_localdb_max_dim");
    EXPECT_EQ(preferences::RuleName(settings::StorescpAssociationNegotiationProfile, true),
              "chk_storescp_association_negotiation_profile");
}

TEST(PreferenceControls, EveryControlHasItsOwnNameAndItsOwnKey)
{
    // Names and key addresses go into sets, so a second insert of either fails, and the message
    // names the control.
    std::set<std::string> names;
    std::set<const settings::Key*> keys;
    for (const auto& c : Controls()) {
        EXPECT_TRUE(names.insert(c.name).second) << c.name;
        // Keys are compared by address, so two controls bound to the same settings::Key object
        // count as a duplicate.
        EXPECT_TRUE(keys.insert(c.key).second) << c.name;
    }
    // The exceptions to the rule, as the dialog names them.
    const std::pair<const char*, const settings::Key*> named[] = {
        {"cmbLang", &settings::Lang},
        {"txtTimeout", &settings::Timeout},
        {"txt_localdb_threshold", &settings::LocalDbThreshold},
        {"chk_localdb_backup_iso_udf", &settings::LocalDbBackupUdf},
        {"txt_storescu_hostname_port_number", &settings::StorescuPortNumber},
        {"txt_movescu_hostname", &settings::MovescuPeer},
        {"chk_storescp_ss", &settings::StorescpSortInSubdir},
        {"chk_storescp_prefer_little", &settings::StorescpProposeLittle},
        {"txt_storescp_deflate_compression_level", &settings::StorescpPreferDeflatedCompressionLevel},
        {"txt_storescp_make_iso_media_support", &settings::StorescpMakeIsoOnAssociationThreshold},
        {"txt_storescp_make_iso_bibliographic", &settings::StorescpMakeIsoOnAssociationBibliographic},
        {"txt_movescu_port_incoming", &settings::MovescuPort},
        {"chk_storescu_association_negotiation_profile", &settings::StorescuAssociationNegotiationProfile},
        {"chk_storescp_association_negotiation_profile", &settings::StorescpAssociationNegotiationProfile},
    };
    for (const auto& [name, key] : named) {
        const preferences::Control* c = FindControl(name);
        // ASSERT stops the test on a missing name so that c is never dereferenced as null.
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(c->key, key) << name;
    }
    ASSERT_NE(FindControl("txt_localdb_backup_label"), nullptr);
    EXPECT_EQ(FindControl("txt_localdb_backup_label")->key, &settings::LocalDbBackupLabel);
}

TEST(PreferenceControls, ControlsAreWrittenPageByPageInTheDialogsOrder)
{
    // last starts at 0, so a negative page value would fail on the first control.
    int last = 0;
    for (const auto& c : Controls()) {
        // The page may stay the same or rise but never drop, so the controls of each page sit
        // together and the pages come in rising order.
        EXPECT_GE(static_cast<int>(c.page), last) << c.name;
        last = static_cast<int>(c.page);
    }
}

} // namespace

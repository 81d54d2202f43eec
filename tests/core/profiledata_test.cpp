/*
 * Checks that CProfileData turns the velocities of one profile into beam, XYZ and ENU values,
 * speed, direction and distance. Most tests call Load, which sets up the object and decodes a
 * record into m_cells, then SelectCells and ComputeProfile, and read m_outputs. Two tests fill
 * m_cells and set m_decoded by hand to control the input exactly. Expected numbers come from
 * separate CCoordTrans objects, from a round trip or from the geometry of 0.5 blanking and cells
 * of size 1.
 */
#include "core/profiledata.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/kvconf.h"
#include "tests/fixtures/profilerecords.h"

namespace {

CurrentDataSetup MakeSetup(int beams, int cells, int coord) {
    CurrentDataSetup s{};
    s.family = 2;
    s.beams = beams;
    s.cells = cells;
    s.coordinateSystem = coord;
    s.blanking = 0.5;
    s.cellSize = 1.0;
    s.velocityScale = 0.001;
    return s;
}

ProfileGeometry MakeGeometry(bool zCell = false) {
    ProfileGeometry g;
    g.blanking = 0.5;
    g.cellSize = 1.0;
    CKvConf::GetFamilyBeamMatrix(kFamilyProfiler, g.headMatrix);
    g.zCellEnabled = zCell ? 1 : 0;
    if (zCell) {
        // Elements 0, 4 and 8 are the diagonal of a 3 by 3 matrix, and 4096 is 1.0 in Q12, which
        // has 12 fraction bits.
        for (int i = 0; i < 3; ++i) g.zCellMatrix[4 * i] = 4096;  // identity
    }
    return g;
}

// A profile decoded from a record, so that the decoded flag is set the way
// the documents set it.
void Load(CProfileData& d, int cells, int coord, bool zCell = false) {
    d.Setup(MakeSetup(3, cells, coord));
    d.SetupTransforms(MakeGeometry(zCell));
    // The raw velocities all differ, from 100 for beam 0 in cell 0 to 330 for beam 2 in cell 3, so
    // beams or cells that change places alter the results.
    FixtureProfile p(3, cells);
    for (int c = 0; c < cells; ++c)
        for (int b = 0; b < 3; ++b) p.Vel(b, c) = static_cast<int16_t>(100 * (b + 1) + 10 * c);
    const FixtureBytes bytes = FixtureAveragedProfileRecord(p).Finish();
    // A failing ASSERT_TRUE leaves only this helper. The calling test goes on, and ComputeProfile
    // then returns false for want of a decoded profile.
    ASSERT_TRUE(d.AddRecord(nullptr, bytes.data(), bytes.size(), false));
}

TEST(ProfileDataTest, NothingDecodedComputesNothing) {
    CProfileData d;
    d.Setup(MakeSetup(3, 2, kCoordBeam));
    d.SetupTransforms(MakeGeometry());
    d.SelectCells(-1, nullptr, nullptr);
    EXPECT_FALSE(d.ComputeProfile(10, 0, 0, 0));
    EXPECT_DOUBLE_EQ(d.m_outputs[0].distance, 0.0);
}

TEST(ProfileDataTest, SelectingAllFillsEveryCoordinateSystem) {
    CProfileData d;
    Load(d, 4, kCoordBeam);
    d.SelectCells(-1, nullptr, nullptr);
    ASSERT_TRUE(d.ComputeProfile(30.0, 5.0, -3.0, 0));

    CCoordTrans toXyz, toEnu;
    const ProfileGeometry g = MakeGeometry();
    ASSERT_TRUE(toXyz.SetupQ12(kCoordBeam, kCoordXyz, g.headMatrix, 0, 3));
    // ENU is reached in two steps, and only this second one depends on the attitude, so it gets
    // the angles passed to ComputeProfile.
    ASSERT_TRUE(toEnu.SetupQ12(kCoordXyz, kCoordEnu, g.headMatrix, 0, 3));
    ASSERT_TRUE(toEnu.SetAttitude(30.0, 5.0, -3.0));
    for (int c = 0; c < 4; ++c) {
        const ProfileCellOutput& o = d.m_outputs[c];
        double xyz[4] = {}, enu[4] = {};
        ASSERT_TRUE(toXyz.Transform(d.m_cells[c].velocity, xyz));
        ASSERT_TRUE(toEnu.Transform(xyz, enu));
        for (int k = 0; k < 3; ++k) {
            EXPECT_DOUBLE_EQ(o.beam[k], d.m_cells[c].velocity[k]);
            EXPECT_DOUBLE_EQ(o.xyz[k], xyz[k]) << c << " " << k;
            EXPECT_DOUBLE_EQ(o.enu[k], enu[k]) << c << " " << k;
        }
        // Keeps the comparisons above from passing on zeros alone.
        EXPECT_NE(o.enu[0], 0.0);
        EXPECT_DOUBLE_EQ(o.speed, std::sqrt(enu[0] * enu[0] + enu[1] * enu[1]));
        // Distance is the blanking plus one cell size for each cell up to and including this one:
        // 0.5 + 1.0 = 1.5 for cell 0, 4.5 for cell 3.
        EXPECT_DOUBLE_EQ(o.distance, 1.5 + c);
    }
}

TEST(ProfileDataTest, OneCellOneQuantityUsesTheAttitudeForEnuData) {
    CProfileData d;
    Load(d, 5, kCoordEnu);
    const int codes[] = {6};
    const int cells[] = {3};
    d.SelectCells(1, codes, cells);
    // Code 6 asks for an XYZ value, which has to be rotated back out of ENU data; ENU itself is
    // the input, so it needs no computing.
    EXPECT_EQ(d.m_needXyz, 1);
    EXPECT_EQ(d.m_needEnu, 0);
    ASSERT_TRUE(d.ComputeProfile(45.0, 0.0, 0.0, 0));
    for (int c : {0, 1, 2, 4}) {
        EXPECT_DOUBLE_EQ(d.m_outputs[c].xyz[0], 0.0) << c;
        EXPECT_DOUBLE_EQ(d.m_outputs[c].enu[0], 0.0) << c;
    }
    const double x45 = d.m_outputs[3].xyz[0];
    EXPECT_NE(x45, 0.0);
    ASSERT_TRUE(d.ComputeProfile(135.0, 0.0, 0.0, 0));
    EXPECT_NE(d.m_outputs[3].xyz[0], x45);
    // A rotation keeps the horizontal length.
    const ProfileCellOutput& o = d.m_outputs[3];
    EXPECT_NEAR(std::hypot(o.xyz[0], o.xyz[1]), std::hypot(o.enu[0], o.enu[1]), 1e-12);
}

TEST(ProfileDataTest, BeamToEnuToBeamReturnsTheInput) {
    CProfileData beam;
    Load(beam, 3, kCoordBeam);
    beam.SelectCells(-1, nullptr, nullptr);
    // The attitude has to be the same here and in the call for enu, as the second rotation undoes
    // the first only for equal angles.
    ASSERT_TRUE(beam.ComputeProfile(200.0, 4.0, 7.0, 1));

    CProfileData enu;
    enu.Setup(MakeSetup(3, 3, kCoordEnu));
    enu.SetupTransforms(MakeGeometry());
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) enu.m_cells[c].velocity[k] = beam.m_outputs[c].enu[k];
    enu.m_decoded = 1;
    enu.SelectCells(-1, nullptr, nullptr);
    ASSERT_TRUE(enu.ComputeProfile(200.0, 4.0, 7.0, 1));
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(enu.m_outputs[c].beam[k], beam.m_cells[c].velocity[k], 1e-12) << c << k;
}

TEST(ProfileDataTest, ZCellDistancesAndMatrix) {
    CProfileData z;
    Load(z, 3, kCoordBeam, true);
    z.SelectCells(-1, nullptr, nullptr);
    ASSERT_TRUE(z.ComputeProfile(0.0, 0.0, 0.0, 0));
    // With a Z cell, index 0 is that cell, at the blanking distance, and the ordinary cells move
    // up by one: 1.5 belongs to index 1 here and to index 0 in the plain profile.
    EXPECT_DOUBLE_EQ(z.m_outputs[0].distance, 0.5);
    EXPECT_DOUBLE_EQ(z.m_outputs[1].distance, 1.5);
    // Cell 0 goes through the Z-cell head's (identity) matrix.
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(z.m_outputs[0].xyz[k], z.m_cells[0].velocity[k]);
    EXPECT_NE(z.m_outputs[1].xyz[0], z.m_cells[1].velocity[0]);

    CProfileData plain;
    Load(plain, 3, kCoordBeam, false);
    plain.SelectCells(-1, nullptr, nullptr);
    ASSERT_TRUE(plain.ComputeProfile(0.0, 0.0, 0.0, 0));
    EXPECT_DOUBLE_EQ(plain.m_outputs[0].distance, 1.5);
}

TEST(ProfileDataTest, StillWaterHasSpeedAndDirectionZeroAndMaskedCellsAreSkipped) {
    CProfileData d;
    d.Setup(MakeSetup(3, 2, kCoordEnu));
    d.SetupTransforms(MakeGeometry());
    // A value the computation has to overwrite, so that the direction of 0 checked below is a
    // result and not a leftover.
    d.m_outputs[0].direction = 99.0;
    d.m_cells[1].velocity[0] = 0.3;
    d.m_decoded = 1;
    // A nonzero entry leaves its cell out, so only cell 0 is computed. SetAllCellMasks(1) below
    // has the opposite sense: after it cell 1 is computed.
    const int32_t masks[] = {0, 1};
    d.SetCellMasks(masks);
    d.SelectCells(-1, nullptr, nullptr);
    ASSERT_TRUE(d.ComputeProfile(0.0, 0.0, 0.0, 0));
    EXPECT_DOUBLE_EQ(d.m_outputs[0].speed, 0.0);
    EXPECT_DOUBLE_EQ(d.m_outputs[0].direction, 0.0);
    EXPECT_DOUBLE_EQ(d.m_outputs[1].enu[0], 0.0);  // masked: not computed
    EXPECT_DOUBLE_EQ(d.m_outputs[1].distance, 2.5);
    d.SetAllCellMasks(1);
    ASSERT_TRUE(d.ComputeProfile(0.0, 0.0, 0.0, 0));
    EXPECT_DOUBLE_EQ(d.m_outputs[1].speed, 0.3);
    // The motion is purely to the east, and direction counts clockwise from north.
    EXPECT_DOUBLE_EQ(d.m_outputs[1].direction, 90.0);
}

TEST(ProfileDataTest, CopyTakesTheProfileAndSetsUpItsTransforms) {
    CProfileData a;
    Load(a, 2, kCoordBeam);
    CProfileData b;
    // b has had no Setup of its own, so everything but the selection must come over in the
    // assignment.
    b = a;
    b.SelectCells(-1, nullptr, nullptr);
    a.SelectCells(-1, nullptr, nullptr);
    ASSERT_TRUE(a.ComputeProfile(10.0, 1.0, 2.0, 0));
    ASSERT_TRUE(b.ComputeProfile(10.0, 1.0, 2.0, 0));
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(b.m_outputs[1].enu[k], a.m_outputs[1].enu[k]);
}

}  // namespace

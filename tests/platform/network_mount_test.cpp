// The data folder's file system, read from a mount table: network file
// systems are found, local ones (FUSE on a USB stick among them) are not.

#include "platform/network_mount.h"

#include <gtest/gtest.h>

using quintar::NetworkFileSystemType;

namespace {

// A mount table as /proc/self/mountinfo gives it; optional fields (shared:N)
// stand before the separator on some lines, not on others.
const char* const MountInfo = "21 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                              "30 21 0:26 / /proc rw,nosuid - proc proc rw\n"
                              "40 21 0:40 / /mnt/shop rw,relatime shared:12 - nfs4 server:/export rw,vers=4.2\n"
                              "41 40 8:17 / /mnt/shop/usb rw,relatime shared:13 - fuseblk /dev/sdb1 rw,user_id=0\n"
                              "42 21 0:41 / /srv/kasse\\040zwei rw - cifs //nas/kasse rw\n"
                              "43 21 0:42 / /home/anna/remote rw,nosuid - fuse.sshfs anna@host: rw\n"
                              "44 21 0:43 / /media/stick rw - fuse.exfat /dev/sdc1 rw\n"
                              "45 21 0:44 / /srv/gluster rw - fuse.glusterfs host:/vol rw\n"
                              "46 21 0:45 / /mnt/nfsback rw - ext4 /dev/sdd1 rw\n"
                              "47 21 0:46 / /mnt/sharedrive rw - 9p share rw\n"
                              "48 21 0:47 / /mnt/over rw - nfs host:/a rw\n"
                              "49 21 0:48 / /mnt/over rw - tmpfs tmpfs rw\n";

TEST(NetworkMountTest, TheDeepestMountPointHoldingTheFolderDecides)
{
    const struct {
        const char* path;
        const char* type;
    } cases[] = {
        { "/home/anna/quintar", "" }, { "/mnt/shop", "nfs4" }, { "/mnt/shop/quintar/daten", "nfs4" },
        { "/mnt/shop/usb/quintar", "" }, // NTFS stick mounted inside the share
        { "/mnt/shopping", "" }, // a sibling with the same beginning
        { "/srv/kasse zwei/daten", "cifs" }, { "/srv/kasse", "" }, { "/home/anna/remote/q", "fuse.sshfs" },
        { "/media/stick/q", "" }, { "/srv/gluster/q", "fuse.glusterfs" }, { "/mnt/nfsback/q", "" },
        { "/mnt/sharedrive/q", "9p" }, { "/mnt/over/q", "" }, // a later mount on the same point covers the share
    };
    for (const auto& c : cases)
        EXPECT_EQ(NetworkFileSystemType(MountInfo, c.path), c.type) << c.path;
}

TEST(NetworkMountTest, EveryNetworkTypeIsFoundAndOddTablesGiveLocal)
{
    for (const char* type :
        { "nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "fuse.sshfs", "afs", "ceph", "glusterfs", "lustre" }) {
        const std::string table = std::string("1 0 0:1 / /data rw - ") + type + " src rw\n";
        EXPECT_EQ(NetworkFileSystemType(table, "/data/q"), type);
    }
    for (const char* table : { "", "garbage\n", "1 0 0:1 / /data rw nfs4 src rw\n", "1 0 0:1 / /data rw -\n" })
        EXPECT_EQ(NetworkFileSystemType(table, "/data/q"), "") << table;
}

TEST(NetworkMountTest, TheRefusalNamesTheFolderAndTheServerMode)
{
    const std::string message = quintar::NetworkFolderMessage("/mnt/shop/quintar/", "nfs4");
    EXPECT_NE(message.find("/mnt/shop/quintar/"), std::string::npos);
    EXPECT_NE(message.find("nfs4"), std::string::npos);
    EXPECT_NE(message.find("[DATENBANK] SERVER="), std::string::npos);
}

} // namespace

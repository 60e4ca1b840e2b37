// The browser and the commands that add, remove and clear single entries.
#include "UiTestSupport.h"

#include <QKeyEvent>

namespace pilvane::ui::test {
namespace {

namespace fs = std::filesystem;

// Reads the rows from top to bottom, so a comparison with the result checks the order as well as
// the names.
std::vector<std::string> Items(const QListWidget* list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i)
        out.push_back(S(list->item(i)->text()));
    return out;
}

// Walks the tree depth first, each folder before its subfolders, so the root comes first and the
// open folder's children follow it. The iterator takes only a non-const tree, hence the cast;
// nothing is changed.
std::vector<std::string> FolderItems(const FolderList* dir)
{
    std::vector<std::string> out;
    QTreeWidgetItemIterator it(const_cast<FolderList*>(dir));
    for (; *it; ++it)
        out.push_back(S((*it)->text(0)));
    return out;
}

using Browser = UiTest;

TEST_F(Browser, ShowsFoldersAndBglFilesOfTheOpenFolder)
{
    // Only the first three belong in File1: the ending counts in any case, but a hidden file, a
    // bare "bgl" and a .txt after .bgl do not. They are created out of order to show sorting that
    // ignores case.
    for (const char* f : {"b.BGL", "a.bgl", "C.Bgl", "readme.txt", ".hidden.bgl", "bgl", "x.bgl.txt"})
        Touch(data / f);
    fs::create_directories(data / "zeta");
    fs::create_directories(data / "Alpha");
    // A folder named like a scenery file must appear in the tree and not in File1.
    fs::create_directories(data / "folder.bgl");
    fs::create_directories(data / ".cache");

    OpenFolder(data.path());

    EXPECT_EQ(Items(form->File1), (std::vector<std::string>{"a.bgl", "b.BGL", "C.Bgl"}));
    const std::vector<std::string> folders = FolderItems(form->Dir1);
    // Guards the indexing from the end below: the open folder and its three visible subfolders
    // make four. How many folders stand above them depends on where the temporary folder lies.
    ASSERT_GE(folders.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(folders.end() - 3, folders.end()),
              (std::vector<std::string>{"Alpha", "folder.bgl", "zeta"}));
    // rfind with position 0 is a prefix test: the first item must begin the open folder's path.
    EXPECT_EQ(S(Q(data.path())).rfind(folders.front(), 0), 0u); // the tree starts at a root above
    EXPECT_EQ(folders[folders.size() - 4], S(Q(data.path().filename())));

    // Enter on a subfolder opens it; File1 follows.
    Touch(data / "zeta" / "z.bgl");
    QTreeWidgetItem* zeta = form->Dir1->findItems(QStringLiteral("zeta"), Qt::MatchExactly | Qt::MatchRecursive).front();
    form->Dir1->setCurrentItem(zeta);
    // sendEvent delivers the key before it returns, so the new path and files can be checked at
    // once.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(form->Dir1, &enter);
    EXPECT_EQ(S(form->Dir1->path()), S(Q(data / "zeta")));
    EXPECT_EQ(Items(form->File1), std::vector<std::string>{"z.bgl"});

    // The first drive is the root of the file system.
    EXPECT_EQ(S(DriveList::MountedDrives().front()), S(NativePath(QDir::rootPath())));
    EXPECT_TRUE(dialog.log.empty());
}

TEST_F(Browser, UnreadableFolderOrDriveIsReportedAndTheBrowserStaysUsable)
{
    fs::create_directories(data / "gone");
    Touch(data / "a.bgl");
    OpenFolder(data.path());
    // The item is fetched while its folder still exists; removing the folder afterwards leaves the
    // tree with an entry that can no longer be read.
    QTreeWidgetItem* gone = form->Dir1->findItems(QStringLiteral("gone"), Qt::MatchExactly | Qt::MatchRecursive).front();
    fs::remove(data / "gone");

    form->Dir1->openItem(gone);

    ASSERT_EQ(dialog.messages().size(), 1u);
    // Only the start is compared, since the reason in the brackets may differ between systems.
    EXPECT_TRUE(dialog.messages()[0].starts_with("The folder " + S(Q(data / "gone")) + " cannot be read ("))
        << dialog.messages()[0];
    EXPECT_EQ(S(form->Dir1->path()), S(Q(data.path())));
    EXPECT_EQ(Items(form->File1), std::vector<std::string>{"a.bgl"});

    // A drive that cannot be read: message, and the previous drive is shown again.
    const QString before = form->Drive1->drive();
    const QString bad = Q(data / "no-such-drive");
    // This path was never created. Selecting its row sets off the drive change, and the count of
    // two messages below shows that going back to the previous drive reports nothing more.
    form->Drive1->addItem(bad);
    form->Drive1->setCurrentIndex(form->Drive1->count() - 1);
    ASSERT_EQ(dialog.messages().size(), 2u);
    EXPECT_TRUE(dialog.messages()[1].starts_with("The drive " + S(bad) + " cannot be read (")) << dialog.messages()[1];
    EXPECT_EQ(form->Drive1->drive(), before);
    EXPECT_EQ(S(form->Dir1->path()), S(Q(data.path())));
    EXPECT_EQ(Items(form->File1), std::vector<std::string>{"a.bgl"});
}

using ListCommands = UiTest;

// Add File, the two double-clicks and Clear reach their handlers with the
// window's selection; what each does to the list is the form logic's.
TEST_F(ListCommands, ButtonsAndDoubleClicksReachTheirHandlers)
{
    for (const char* f : {"a.bgl", "b.bgl", "c.bgl", "d.bgl"})
        Touch(data / f);
    OpenFolder(data.path());
    const std::string dir = S(Q(data.path()) + Sep());
    auto path = [&](const char* name) { return dir + name; };

    // Selected in reverse, d before b, yet the entries must come out in the order File1 shows
    // them.
    form->File1->item(3)->setSelected(true);
    form->File1->item(1)->setSelected(true);
    form->Command3->click();
    EXPECT_EQ(Entries(*form), (std::vector<std::string>{path("b.bgl"), path("d.bgl")}));
    EXPECT_EQ(Status(), "2 file(s) added to list.");

    // Making row 2 current also replaces the selection of b and d, so the double-click adds c
    // alone, at the end.
    form->File1->setCurrentRow(2);
    emit form->File1->itemDoubleClicked(form->File1->item(2));
    EXPECT_EQ(Entries(*form), (std::vector<std::string>{path("b.bgl"), path("d.bgl"), path("c.bgl")}));

    form->List1->setCurrentRow(0);
    // Emitted by hand in place of a real double-click; row 0 is b.bgl, and the other two keep
    // their order.
    emit form->List1->itemDoubleClicked(form->List1->item(0));
    EXPECT_EQ(Entries(*form), (std::vector<std::string>{path("d.bgl"), path("c.bgl")}));
    EXPECT_EQ(form->List1->count(), 2);

    form->Command6->click();
    EXPECT_EQ(form->List1->count(), 0);
    EXPECT_EQ(Status(), "");
    EXPECT_TRUE(dialog.log.empty());
}

} // namespace
} // namespace pilvane::ui::test

/*
 * Turns a RestoreResult into the Chinese sentence for the user, chosen by problem and filled in
 * with the member or the kept folder where the sentence has room for one.
 */
#include "config_backup.h"

namespace backup {

QString restoreResultText(const RestoreResult& result) {
    // The brackets come and go with the name: damage in jianhao.dat reads 已损坏（jianhao.dat）, while
    // an unreadable header has no member and the placeholder becomes empty.
    const QString member = result.member.isEmpty()
                               ? QString()
                               : QStringLiteral("（") + result.member + QStringLiteral("）");
    switch (result.problem) {
        case RestoreProblem::None:
            return QStringLiteral("配置已恢复，原文件保存在 %1。请重新启动程序。")
                .arg(result.keptCopy);
        case RestoreProblem::Unreadable:
            return QStringLiteral("备份文件无法读取，没有恢复。");
        case RestoreProblem::NotATarArchive:
            return QStringLiteral("这不是配置备份文件，没有恢复。");
        case RestoreProblem::Damaged:
            return QStringLiteral("备份文件不完整或已损坏%1，没有恢复。").arg(member);
        case RestoreProblem::UnknownMember:
            return QStringLiteral("备份文件含有不认识的文件%1，没有恢复。").arg(member);
        case RestoreProblem::DuplicateMember:
            return QStringLiteral("备份文件中有重复的文件%1，没有恢复。").arg(member);
        case RestoreProblem::MissingMember:
            return QStringLiteral("备份文件缺少文件%1，没有恢复。").arg(member);
        // In this sentence and the next the name is the subject, so it goes in without brackets;
        // readMembers sets it for both problems.
        case RestoreProblem::NotAFile:
            return QStringLiteral("备份文件中%1不是普通文件，没有恢复。").arg(result.member);
        case RestoreProblem::WrongSize:
            return QStringLiteral("备份文件中%1的大小不对，没有恢复。").arg(result.member);
        case RestoreProblem::WriteFailed:
            return QStringLiteral("数据目录无法写入%1，没有恢复。").arg(member);
    }
    return {};
}

}  // namespace backup

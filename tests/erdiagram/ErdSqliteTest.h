#pragma once
#include "LibDef.h"
#include "SqliteCatalogTest.h"
#include "TableDef.h"

#include <QStringList>

// A SQLite database with declared keys, read by the catalog in generic mode: every
// table is in "<Default>". The chain stock -> bin -> warehouse, the pair ping <->
// pong referring to each other, a table without keys, and a table that shares
// the warehouse's key column without declaring it.
class ErdSqliteTest : public SqliteCatalogTest
{
protected:
    QStringList schema() const override
    {
        return {
            "create table warehouse (wh_no integer primary key, wh_name varchar(30) not null)",
            "create unique index wh_by_name on warehouse (wh_name)",
            "create table bin (wh_no integer not null, bin_no smallint not null, aisle char(3), primary key (wh_no, "
            "bin_no), constraint fk_wh foreign key (wh_no) references warehouse(wh_no))",
            "create table stock (stock_no integer primary key, wh_no integer not null, bin_no smallint not null, "
            "constraint fk_bin foreign key (wh_no, bin_no) references bin(wh_no, bin_no))",
            "create table ping (ping_no integer primary key, pong_no integer references pong(pong_no))",
            "create table pong (pong_no integer primary key, ping_no integer references ping(ping_no))",
            "create table lonely (a integer, b integer)",
            "create table visit (visit_no integer primary key, wh_no integer, wh_name varchar(30))",
        };
    }
    void SetUp() override
    {
        // Table boxes take their sizes from the diagram dimensions, which the program sets at start-up.
        m_ctx.session->dimensions().InitDimensions();
        m_ctx.session->setAS400SpecificMode(false);
        SqliteCatalogTest::SetUp();
    }
    static TableDefPtr table(const char *name) { return GetLibrary(QStringLiteral("<Default>"))->Table(name); }
    static QString qual(const char *name) { return table(name)->QualName(); }
};

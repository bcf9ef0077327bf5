/*
 * Gives the SQLite catalog fixture its schema: customer with a primary key, orders referring to it
 * by cust_no, and the view cust_orders joining the two on cust_no.
 */
#pragma once
#include "SqliteCatalogTest.h"

// Two tables and a view over them.
class QueryDiagramSqliteTest : public SqliteCatalogTest
{
protected:
    QStringList schema() const override
    {
        return {
            "create table customer (cust_no integer primary key, cust_name varchar(40))",
            "create table orders (order_no integer, cust_no integer)",
            "create view cust_orders as select c.cust_no, o.order_no from customer c join orders o on o.cust_no = "
            "c.cust_no",
        };
    }
};
